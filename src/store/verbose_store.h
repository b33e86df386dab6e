#ifndef QFX_STORE_VERBOSE_STORE_H_
#define QFX_STORE_VERBOSE_STORE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
// next one would take the text past 65,535 bytes.
VerboseText ComposeVerboseText(DosTextReader& lines);

// VERBOSE.DAT, the store of long descriptions shared by all areas. It is
// opened and closed around every use and never created.
class VerboseStore {
 public:
  static constexpr size_t kMaxLineLength = 60;
  static constexpr size_t kMaxStoredLength = 65535;
  static constexpr size_t kMaxReadLength = 49152;

  VerboseStore(DiskInterface& disk, const HostSettings& settings);

  // Appends the text at the store's end; returns where it lies.
  VerbosePlace AppendVerboseText(const VerboseText& text);

  // Delivers the lines of the text at (offset, length); none for offset -1.
  // The store is read and closed before the first line is delivered.
  void ReadVerboseLines(int32_t offset, uint16_t length, const std::function<void(std::string_view)>& deliver);

  const std::string& path() const { return path_; }

 private:
  DiskInterface& disk_;
  std::string path_;
  std::vector<char> buffer_;
};

}  // namespace qfx

#endif
