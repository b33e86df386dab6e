#ifndef QFX_STORE_VERBOSE_PACK_H_
#define QFX_STORE_VERBOSE_PACK_H_

#include <cstdint>
#include <optional>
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

  size_t run_count() const { return texts_.size(); }
  Run run(size_t i) const {
    return Run{static_cast<int64_t>(texts_[i] >> 32), to_[i],
               static_cast<int64_t>(texts_[i] & 0xFFFFFFFF)};
  }
  // Bytes the runs hold: the size of the packed store.
  int64_t referenced() const { return referenced_; }
  // Whether packing moves no text: the runs lie end to end from 0.
  bool InPlace() const { return FirstMoved() == run_count(); }
  // The first run that packing moves; run_count() when none does.
  size_t FirstMoved() const;
  // Where the text at (offset, length) lies once packed; nullopt for one
  // that lies in no run, which no text added does.
  std::optional<int32_t> Moved(int32_t offset, uint16_t length) const;

 private:
  // The texts added, offset << 16 | length; once finished, the runs in
  // the same room, offset << 32 | length, and where each goes in to_: a
  // board of many texts holds many runs, and offsets lie below 2 GiB.
  std::vector<uint64_t> texts_;
  std::vector<uint32_t> to_;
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
  int32_t dropped = 0;   // broken texts set to -1 and 0
  bool changed = false;  // whether any file changed
  // Records another program changed between their reading and the
  // change of their text place, left as that program made them.
  int64_t records_left = 0;
};

// Rewrites VERBOSE.DAT to hold each text that a record of any directory
// file points to once, and those records' text places to match; no other
// byte of any record changes. Refuses, changing nothing, when a record's
// text cannot be read, unless `drop_broken`: then such records get offset
// -1 and length 0; and when a directory file cannot be read or named, so
// that its texts would be lost.
//
// The files are changed in place, under a redo journal written and synced
// first, so a crash leaves a journal the next run finishes. To be called
// with the board lock held exclusive. Texts another program appends while
// it works are kept where they are: the store is never cut below a length
// it has grown past.
// `progress`, when given, counts the bytes read and copied.
PackResult PackVerboseStore(DiskInterface& disk, const HostSettings& settings, bool drop_broken,
                            Progress* progress = nullptr);

}  // namespace qfx

#endif
