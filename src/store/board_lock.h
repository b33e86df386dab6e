#ifndef QFX_STORE_BOARD_LOCK_H_
#define QFX_STORE_BOARD_LOCK_H_

#include <cstdint>
#include <functional>

#include "platform/checked_file.h"
#include "platform/disk.h"

namespace qfx {

// The lock of the whole board, held from before a run reads QF.DAT to its
// end: shared by the runs that change records in place under the locks of
// each file, exclusive for a run that rewrites or moves records and texts
// across files (pack), so no run ever works against files another run is
// rewriting.
//
// It is one byte of QF.DAT far past any end a file of the board can have:
// QF.DAT is the one file every run opens first, whatever it does, so a run
// that can read the board can take the lock shared; qfx locks no other
// byte of QF.DAT, and a DOS program's locks end below 4 GiB. The board's
// own programs do not take it: nothing may rest on them doing so.
class BoardLock {
 public:
  static constexpr int64_t kByte = int64_t{1} << 62;

  // Opens QF.DAT and waits for the lock (QFX_LOCK_TIMEOUT); an exclusive
  // one needs QF.DAT open for writing.
  BoardLock(DiskInterface& disk, LockKind kind, OpenMode mode);

  LockKind kind() const { return kind_; }
  // From shared to exclusive. The shared lock is let go first (two runs
  // that each waited to trade theirs would wait on each other), then the
  // exclusive one is waited for while `wanted` says it still is. False,
  // with the shared lock taken again, once it is not.
  bool TradeForExclusive(const std::function<bool()>& wanted);
  // Back from exclusive to shared, never letting go in between.
  void BackToShared();

 private:
  [[noreturn]] void Failed(int error) const;

  CheckedFile file_;
  LockKind kind_;
};

}  // namespace qfx

#endif
