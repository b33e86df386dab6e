#ifndef QFX_STORE_VERBOSE_STORE_H_
#define QFX_STORE_VERBOSE_STORE_H_

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checked_file.h"
#include "platform/disk.h"
#include "store/dos_text.h"
#include "store/host_settings.h"

namespace qfx {

// Where a long description lies in VERBOSE.DAT.
struct VerbosePlace {
  int32_t offset = -1;  // -1: none
  uint16_t length = 0;
};

// A long description ready to be appended: lines of at most 60 characters,
// each ended by a carriage return.
struct VerboseText {
  std::string bytes;
  uint16_t length = 0;  // the recorded length; a final empty line lies outside it
};

// Turns FILE_ID.DIZ lines into the stored form. Stops adding lines when the
// next one would take the text past 65,535 bytes. `each_line`, when given,
// sees every line read, whole, before it is cut.
VerboseText ComposeVerboseText(DosTextReader& lines,
                               const std::function<void(std::string_view)>& each_line = nullptr);

// Splits a text as read by ReadVerboseText into its lines: the last byte is
// the carriage return of the last line and is never examined; a last line
// without one is delivered when not empty. Lines are cut at 255 characters.
template <typename Deliver>
void ForEachVerboseLine(std::string_view text, Deliver&& deliver) {
  if (text.empty()) return;
  const char* at = text.data();
  const char* end = at + text.size() - 1;
  while (at < end) {
    const void* found = std::memchr(at, '\r', static_cast<size_t>(end - at));
    const char* cr = static_cast<const char*>(found);
    const char* stop = cr != nullptr ? cr : end;
    size_t n = static_cast<size_t>(stop - at);
    if (n > DosTextReader::kMaxLine) n = DosTextReader::kMaxLine;
    if (cr == nullptr) {
      if (n > 0) deliver(std::string_view(at, n));
      return;
    }
    deliver(std::string_view(at, n));
    at = cr + 1;
  }
}

// VERBOSE.DAT, the store of long descriptions shared by all areas; never
// created. Appends open and close it around each text. Reading keeps one
// handle open across a pass, with read-ahead, until EndReading: texts lie
// in the order their records were made, and the store only ever grows, so
// bytes once read never change.
class VerboseStore {
 public:
  static constexpr size_t kMaxLineLength = 60;
  static constexpr size_t kMaxStoredLength = 65535;
  static constexpr size_t kMaxReadLength = 49152;
  static constexpr size_t kReadAhead = 64 * 1024;  // holds any text a reader takes in
  // The most bytes the store may hold: every one addressable by an offset.
  static constexpr int64_t kMaxStoreSize = int64_t{1} << 31;

  // `reading` is how the reading handle opens the store: for reading and
  // writing as the board's tools do, or kRead for a run that only reads.
  VerboseStore(DiskInterface& disk, const HostSettings& settings,
               OpenMode reading = OpenMode::kReadWrite);

  // Appends the text at the store's end; returns where it lies. Other runs
  // append too: the end is measured under an exclusive lock, held until
  // the text is written.
  VerbosePlace AppendVerboseText(const VerboseText& text);
  // Makes the texts appended so far durable; nothing to do when none was.
  void SyncAppended();

  // Delivers the lines of the text at (offset, length); none for offset -1
  // or length 0, wherever it points.
  // The whole text is read before the first line is delivered.
  void ReadVerboseLines(int32_t offset, uint16_t length,
                        const std::function<void(std::string_view)>& deliver);
  // The bytes of the text at (offset, length) that a reader takes in, for
  // ForEachVerboseLine; valid until the store is read again.
  std::string_view ReadVerboseText(int32_t offset, uint16_t length);
  // Whether the store holds every byte of the text at (offset, length):
  // true for none (offset -1 or length 0), false for one that lies outside.
  bool HoldsText(int32_t offset, uint16_t length);
  // Closes the handle reading keeps open; the next read opens it again.
  void EndReading();
  // Lets the handle go unchecked, for a run that is ending in a failure.
  void ReleaseReading();

  const std::string& path() const { return path_; }

 private:
  void OpenReading();
  // The bytes [offset, offset + n) of the store, read ahead when not held.
  const char* Bytes(int32_t offset, size_t n);

  DiskInterface& disk_;
  std::string path_;
  OpenMode reading_;
  std::optional<CheckedFile> reader_;
  int64_t known_size_ = 0;  // the store holds at least this many bytes
  std::vector<char> cache_;
  int64_t cache_start_ = 0;
  size_t cache_size_ = 0;
  bool appended_ = false;
};

}  // namespace qfx

#endif
