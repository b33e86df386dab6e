#include "store/journal_settle.h"

#include "platform/dos_error.h"
#include "platform/run_error.h"

namespace qfx {

namespace {

bool JournalThere(DiskInterface& disk, const std::string& path) {
  try {
    return disk.FindFile(path).has_value();
  } catch (const RunError&) {
    // A place that cannot even be looked at (an unmapped drive): the run
    // meets it where it reads the board, and says so there.
    return false;
  }
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw RunError(kInvalidData, "replay", path)
      .WithDetail(path + " is no journal this qfx carries out: " + why +
                  "; no file was changed. If no qfx run was interrupted, remove it; if one "
                  "was, finish it with the qfx that wrote it");
}

JournalSettled Settle(DiskInterface& disk, const HostSettings& settings, bool may_finish,
                      JournalView& view) {
  std::string path = JournalPath(settings);
  JournalSettled settled;
  std::unique_ptr<File> journal;
  // A replay notes in it what it has made for good. A file of the name qfx
  // creates is never written through a link in its place (that is 5).
  int error = disk.Open(path, may_finish ? OpenMode::kAppend : OpenMode::kRead, &journal);
  if (error == kFileNotFound) return settled;
  if (error != kDosOk) Fail(error, "open", path);
  JournalReading reading = ReadJournal(*journal, path);
  switch (reading.state) {
    case JournalReading::State::kRefused: Refuse(path, reading.refusal);
    case JournalReading::State::kNotWhole:
      journal->Close();
      if (!may_finish) {
        settled.outcome = JournalSettled::Outcome::kLeft;
        return settled;
      }
      RemoveJournal(disk, settings);
      settled.outcome = JournalSettled::Outcome::kDiscarded;
      return settled;
    case JournalReading::State::kWhole: break;
  }
  if (!may_finish) {
    view.Show(settings, std::move(journal), path, std::move(reading.plan));
    settled.outcome = JournalSettled::Outcome::kShown;
    return settled;
  }
  settled.replay = ApplyJournal(disk, settings, *journal, path, reading.plan);
  error = journal->Close();
  if (error != kDosOk) Fail(error, "close", path);
  if (settled.replay.abandoned.empty()) RemoveJournal(disk, settings);
  settled.outcome = JournalSettled::Outcome::kFinished;
  return settled;
}

}  // namespace

JournalSettled SettleJournal(DiskInterface& disk, const HostSettings& settings, BoardLock& lock,
                             bool may_finish, JournalView& view) {
  std::string path = JournalPath(settings);
  for (;;) {
    if (!JournalThere(disk, path)) return JournalSettled{};
    // Finished under the lock exclusive: no other run reads what it changes.
    bool traded = false;
    if (may_finish && lock.kind() != LockKind::kExclusive) {
      // Another run may finish it meanwhile; then this one looks again.
      if (!lock.TradeForExclusive([&] { return JournalThere(disk, path); })) continue;
      traded = true;
    }
    JournalSettled settled = Settle(disk, settings, may_finish, view);
    if (traded) lock.BackToShared();
    return settled;
  }
}

}  // namespace qfx
