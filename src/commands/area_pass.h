#ifndef QFX_COMMANDS_AREA_PASS_H_
#define QFX_COMMANDS_AREA_PASS_H_

#include <cstdint>
#include <string>

#include "commands/session.h"
#include "commands/upload_policy.h"
#include "store/dir_file.h"

namespace qfx {

// How a pass holds its directory file against other runs: list only reads
// it; add, refresh and flag write records back. An unlocked read holds
// nothing: a hint (scan's duplicate names) read while the run holds a
// directory file, which may be a moment old.
enum class PassKind { kReading, kWriting, kUnlocked };

// One pass over an area's directory file: opened and locked here (shared
// for reading, exclusive for writing) for the whole pass, and at Finish
// made durable and closed with the verbose reading ended, so that no handle
// outlives the pass. A pass left without Finish (the run is failing or
// interrupted) lets both go unchecked.
//
// Locks are taken in one order, a directory file and then VERBOSE.DAT, and
// a run never holds two directory files, so runs cannot deadlock.
class AreaPass {
 public:
  AreaPass(Session& session, const std::string& dir_file_path, PassKind kind)
      : board_(session.board),
        file_(board_.disk, dir_file_path, board_.mode, LockOf(kind)),
        unseen_between_records_(kind == PassKind::kWriting && session.run.options.quiet) {}
  // A writing pass whose records also get what `policy` gives them: a long
  // description appended to VERBOSE.DAT, an entry in the announcement.
  AreaPass(Session& session, const std::string& dir_file_path, const UploadPolicy& policy)
      : AreaPass(session, dir_file_path, PassKind::kWriting) {
    if (policy.announce || policy.take_file_id) unseen_between_records_ = false;
  }
  ~AreaPass() {
    if (!finished_) board_.verbose.ReleaseReading();
  }
  AreaPass(const AreaPass&) = delete;
  AreaPass& operator=(const AreaPass&) = delete;

  DirFile& file() { return file_; }

  // Visits every record in order, as ForEachEntry does; returns how many.
  template <typename Visit>
  int32_t ForEach(Visit&& visit) {
    int32_t count = ForEachEntry(file_, [&](FileEntry& entry, int32_t n) {
      visiting_ = n;
      visit(entry, n);
    });
    visiting_ = -1;
    return count;
  }

  // Writes record n; n equal to the count appends. Where no one can tell a
  // record written at once from one that waits for the next few, the
  // record ForEach is visiting may go out with those after it, in one
  // transfer: the run shows nothing (/q) and the records get no text and no
  // announcement between two writes. A failure then leaves all of those
  // records as they were, as if the first had failed. A record written
  // outside a walk (found by name, appended) goes out at once: those passes
  // warn between records.
  void Write(int32_t n, const FileEntry& entry) {
    if (unseen_between_records_ && n == visiting_) {
      file_.WriteEntryInRun(n, entry);
    } else {
      file_.WriteEntry(n, entry);
    }
  }

  // Syncs what the pass wrote, the texts before the records that point at
  // them, closes the directory file, then ends the verbose reading.
  void Finish() {
    finished_ = true;
    board_.verbose.SyncAppended();
    file_.SyncWritten();
    file_.Close();
    board_.verbose.EndReading();
  }

 private:
  static LockKind LockOf(PassKind kind) {
    switch (kind) {
      case PassKind::kReading: return LockKind::kShared;
      case PassKind::kWriting: return LockKind::kExclusive;
      case PassKind::kUnlocked: return LockKind::kNone;
    }
    return LockKind::kExclusive;
  }

  Board& board_;
  DirFile file_;
  // Whether nothing of the run can be seen between two records written.
  bool unseen_between_records_;
  int32_t visiting_ = -1;  // the record ForEach is at; -1 outside it
  bool finished_ = false;
};

// A whole pass: every record visited, then the pass finished. Returns the
// number of records.
template <typename Visit>
int32_t PassOverArea(Session& session, const std::string& dir_file_path, PassKind kind,
                     Visit&& visit) {
  AreaPass pass(session, dir_file_path, kind);
  int32_t count = pass.ForEach(visit);
  pass.Finish();
  return count;
}

}  // namespace qfx

#endif
