/*
 * Holds a lock on one byte of the settings file for a run, and changes it between shared and
 * exclusive. The constructor takes the first lock; TradeForExclusive and BackToShared then move
 * between the kinds, with kind_ following what is held. Their failures end in Failed, which
 * throws.
 */
#include "store/board_lock.h"

#include <time.h>

#include "platform/dos_error.h"
#include "platform/interrupt.h"
#include "platform/lock_timeout.h"
#include "platform/run_error.h"

namespace qfx {

namespace {

constexpr const char* kSettingsFile = "QF.DAT";

}  // namespace

BoardLock::BoardLock(DiskInterface& disk, LockKind kind, OpenMode mode)
    : file_(disk, kSettingsFile, mode), kind_(kind) {
  int error = file_.file().LockRange(kind, kByte, 1, true);
  if (error != kDosOk) Failed(error);
}

bool BoardLock::TradeForExclusive(const std::function<bool()>& wanted) {
  File& file = file_.file();
  // The shared lock is given up first, since two runs that each kept theirs while waiting for the
  // exclusive one would block each other. Another run may get in between, so what was read before
  // may be out of date.
  file.LockRange(LockKind::kNone, kByte, 1, false);
  kind_ = LockKind::kNone;
  struct timespec started;
  ::clock_gettime(CLOCK_MONOTONIC, &started);
  long pause_us = 1000;
  for (;;) {
    if (file.LockRange(LockKind::kExclusive, kByte, 1, false) == kDosOk) {
      kind_ = LockKind::kExclusive;
      return true;
    }
    // Asked again after each failed try, so the wait can end early with the shared lock taken
    // back.
    if (!wanted()) {
      int error = file.LockRange(LockKind::kShared, kByte, 1, true);
      if (error != kDosOk) Failed(error);
      kind_ = LockKind::kShared;
      return false;
    }
    CheckInterrupt();
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - started.tv_sec >= EnvironmentLockTimeout().seconds) Failed(kAccessDenied);
    struct timespec pause = {0, pause_us * 1000};
    ::nanosleep(&pause, nullptr);
    // Pauses run 1, 2, 4, 8, 16 and then 32 ms, where they stay.
    if (pause_us < 20000) pause_us *= 2;
  }
}

void BoardLock::BackToShared() {
  int error = file_.file().LockRange(LockKind::kShared, kByte, 1, false);
  if (error != kDosOk) Failed(error);
  kind_ = LockKind::kShared;
}

void BoardLock::Failed(int error) const {
  throw RunError(error, "lock", kSettingsFile)
      .WithDetail(std::string("the board stayed locked by another qfx run (") +
                  (kind_ == LockKind::kShared ? "one that rewrites its files, such as qfx pack"
                                              : "others that read or write it") +
                  ") for the whole wait; QFX_LOCK_TIMEOUT sets the wait in seconds (default 60)");
}

}  // namespace qfx
