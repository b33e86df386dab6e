#ifndef QFX_STORE_AREA_FOLDER_H_
#define QFX_STORE_AREA_FOLDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"
#include "store/file_entry.h"

namespace qfx {

// A file's name as the disk spells it: at most a record's 12 bytes.
struct DiskName {
  char bytes[FileEntry::kNameRoom];
  uint8_t size;
  std::string_view view() const { return std::string_view(bytes, size); }
};

// An area's directory as it lies on disk, for links to its files: the
// names as the disk spells them, found from a record's name regardless of
// case, as the board finds them. Compact, for tens of thousands of files:
// a table whose slot holds a name in upper case and which of its letters
// the disk has in lower case, so a name is found with one look.
class AreaFolder {
 public:
  explicit AreaFolder(std::string name = "") : name_(std::move(name)) {}

  // Lists the directory of the DOS path `dir_path`; the DOS error number of
  // a directory that cannot be listed (3 when it is not there), which then
  // holds no file.
  int Read(DiskInterface& disk, const std::string& dir_path);
  // A file of the folder, by its name on disk.
  void Add(std::string_view name);

  // The last folder of the path as named on disk; as stored where the disk
  // has no Linux path for it.
  const std::string& name() const { return name_; }

  // The file a record of that name is: the name as written when it is
  // there, else the first in byte order that equals it ignoring case.
  std::optional<DiskName> Find(std::string_view record_name) const;

 private:
  static constexpr size_t kRoom = FileEntry::kNameRoom;
  struct Slot {
    char upper[kRoom];       // zeros past the name; all zeros where empty
    uint16_t lower = 0;      // bit i: byte i is a lower-case letter on disk
    uint16_t spellings = 0;  // names equal to it ignoring case
    int32_t first = -1;      // the first of them, in `others_`, when several
  };

  // The slot of that upper-case name, or the empty one where it goes.
  size_t Probe(const char (&upper)[kRoom], uint32_t hash) const;
  void Grow();

  std::string name_;
  std::vector<Slot> slots_;  // a power of two, at most half full
  size_t used_ = 0;
  // The spellings of names found more than once: each name on disk with
  // the next of its spellings (-1 after the last).
  std::vector<std::pair<std::string, int32_t>> others_;
};

}  // namespace qfx

#endif
