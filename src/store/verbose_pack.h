#ifndef QFX_STORE_VERBOSE_PACK_H_
#define QFX_STORE_VERBOSE_PACK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/progress.h"
#include "store/host_settings.h"

namespace qfx {

// The texts of VERBOSE.DAT that records point to, as runs of bytes: texts
// that overlap or touch are one run, so records that share bytes keep
// sharing them once the runs are laid end to end.
class TextReferences {
 public:
  struct Run {
    int64_t from = 0;  // where it lies now
    int64_t to = 0;    // where it lies once packed
    int64_t length = 0;
  };

  void Reserve(size_t texts) { texts_.reserve(texts); }
  size_t size() const { return texts_.size(); }  // texts added
  void Add(int32_t offset, uint16_t length);
  // Merges what was added into runs; Add no more afterwards.
  void Finish();

  const std::vector<Run>& runs() const { return runs_; }
  // Bytes the runs hold: the size of the packed store.
  int64_t referenced() const { return referenced_; }
  // Whether packing moves no text: the runs lie end to end from 0.
  bool InPlace() const;
  // Where the text at `offset` (one that was added) lies once packed.
  int32_t Moved(int32_t offset) const;

 private:
  std::vector<uint64_t> texts_;  // offset << 16 | length
  std::vector<Run> runs_;
  int64_t referenced_ = 0;
  mutable size_t hint_ = 0;  // the run Moved found last
};

// The *.DIR files in dir_path, catalogued or not, as DOS paths in byte
// order of their names.
std::vector<std::string> BoardDirFiles(DiskInterface& disk, const HostSettings& settings);

// A record whose text cannot be read.
struct BrokenText {
  std::string dir_file;  // as formed
  int32_t record = 0;    // counted from 0
  std::string name;
  int32_t offset = 0;
  uint16_t length = 0;
};

struct PackResult {
  int64_t old_size = 0;
  int64_t new_size = 0;
  std::vector<BrokenText> broken;  // refused unless dropped
  bool refused = false;
  int32_t dropped = 0;    // broken texts set to -1 and 0
  bool replaced = false;  // whether any file changed
};

// Rewrites VERBOSE.DAT to hold each text that a record of any directory
// file points to once, and those records' verbose_offset to match; no
// other byte of any record changes. Refuses, changing nothing, when a
// record's text cannot be read, unless `drop_broken`: then such records
// get offset -1 and length 0. The new files are written beside the old
// ones and synced, and a journal of the renames makes the change whole
// through a crash (RecoverInterruptedPack).
// `progress`, when given, counts the bytes read and written.
PackResult PackVerboseStore(DiskInterface& disk, const HostSettings& settings, bool drop_broken,
                            Progress* progress = nullptr);

}  // namespace qfx

#endif
