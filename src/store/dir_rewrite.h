#ifndef QFX_STORE_DIR_REWRITE_H_
#define QFX_STORE_DIR_REWRITE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/checked_file.h"
#include "platform/disk.h"
#include "store/host_settings.h"
#include "store/redo_journal.h"

namespace qfx {

// A directory file whose records are taken away or put in another order,
// in place: the file keeps its inode, so a board node that holds it open
// goes on seeing it. It is locked exclusive from the first read to the
// journal's commit; the new records, from the first that changes place to
// the end, go to the redo journal with the length to set, and are made
// from there, so a kill or a power cut at any point leaves a journal the
// next run finishes. To be used with the board lock held exclusive.
class DirRewrite {
 public:
  // `lock` is kShared for a dry run, which writes through an overlay.
  DirRewrite(DiskInterface& disk, const HostSettings& settings, const std::string& dir_file_path,
             LockKind lock = LockKind::kExclusive);

  int32_t count() const { return count_; }
  // Record n's 150 bytes, valid until the next call.
  const uint8_t* Record(int32_t n);

  // Leaves the records `order` names, by their number now, in that order;
  // the others go. A part record at the end stays at the end. Returns
  // whether the file changed; it is closed either way.
  bool Rewrite(const std::vector<int32_t>& order);

 private:
  // The records of `order` from `first` on, into the journal's write.
  void AppendInOrder(const std::vector<int32_t>& order, int32_t first, JournalWriter& journal);

  DiskInterface& disk_;
  const HostSettings& settings_;
  std::string name_;  // the file's entry name in dir_path, for the journal
  CheckedFile file_;
  int64_t size_ = 0;
  int32_t count_ = 0;
  std::vector<uint8_t> piece_;
  int32_t piece_first_ = 0;
  int32_t piece_count_ = 0;
};

}  // namespace qfx

#endif
