#ifndef QFX_STORE_JOURNAL_SETTLE_H_
#define QFX_STORE_JOURNAL_SETTLE_H_

#include "platform/disk.h"
#include "store/board_lock.h"
#include "store/host_settings.h"
#include "store/journal_view.h"
#include "store/redo_journal.h"

namespace qfx {

struct JournalSettled {
  enum class Outcome {
    kNone,       // no journal
    kDiscarded,  // one never written whole, so nothing was changed by it: removed
    kFinished,   // its changes made, and it removed
    kShown,      // left as it is; the board is read through the view as it leaves it
    kLeft,       // one never written whole, left for a run that may remove it
  };
  Outcome outcome = Outcome::kNone;
  JournalReplay replay;  // kFinished
};

// What every run does once it holds the board lock and has read QF.DAT.
// A run that `may_finish` (one that changes files, not a dry run) makes the
// changes of a journal an interrupted run left, or drops one that was never
// written whole, holding the lock exclusive meanwhile; the state the journal
// itself records decides which. Any other run changes nothing and reads the
// board through `view` as the journal leaves it. A journal that is damaged
// or not one this qfx carries out ends the run with 13, no file touched.
JournalSettled SettleJournal(DiskInterface& disk, const HostSettings& settings, BoardLock& lock,
                             bool may_finish, JournalView& view);

}  // namespace qfx

#endif
