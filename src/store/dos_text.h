#ifndef QFX_STORE_DOS_TEXT_H_
#define QFX_STORE_DOS_TEXT_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/checked_file.h"

namespace qfx {

// The byte that ends a DOS text wherever it stands.
inline constexpr int kCtrlZ = 0x1A;

// Supplies the bytes of a text: fills up to n bytes, returns how many, 0 at
// the end, -1 when the source failed.
using ByteSource = std::function<long(char* buffer, size_t n)>;

// Reads lines by the DOS text rules: a line ends at a carriage return, a
// line feed right after it belongs to the line end (anywhere else it is an
// ordinary character), Ctrl-Z or the physical end ends the text, and a line
// keeps its first 255 characters, the rest of it being dropped.
//
// Texts the sysop edits on Linux (FILES.BBS, the configuration files) are
// read with kLinuxToo: a lone line feed ends a line as well.
enum class LineEnds { kDos, kLinuxToo };

class DosTextReader {
 public:
  static constexpr size_t kMaxLine = 255;

  explicit DosTextReader(ByteSource source, LineEnds ends = LineEnds::kDos)
      : source_(std::move(source)), lone_lf_ends_(ends == LineEnds::kLinuxToo) {}
  // Reads from an open file from its start; read failures end the run.
  explicit DosTextReader(CheckedFile& file, LineEnds ends = LineEnds::kDos);
  // Reads from bytes in memory.
  explicit DosTextReader(std::string_view text, LineEnds ends = LineEnds::kDos);

  // The next line; false when the text is at its end (or the source failed).
  bool ReadLine(std::string* line);
  bool failed() const { return failed_; }

 private:
  bool Fill();
  // The next byte without taking it; -1 at the end.
  int Peek() {
    if (pos_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
  }

  ByteSource source_;
  char buffer_[8192];
  size_t pos_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  bool lone_lf_ends_ = false;
};

}  // namespace qfx

#endif
