// qfx rename through the built binary: the record and its file after each
// case, its refusals with nothing changed, its dry run, and a rename cut
// short by a power cut at each change and by real kills.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/curation_cases.h"
#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/crash_disk.h"
#include "support/curation_board.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RunBinary;
using testkit::TempDir;

// GAMES's part of the curation board's state, UTILS's as it always is here.
std::string State(const std::string& games, const std::string& files) {
  // Records come in the order of the directory file, then the files as name=content. UTILS is
  // fixed text and has a DUP.ZIP and an ONLYFILE.ZIP too, so a rename that touched the wrong area
  // would show up here.
  return "GAMES:" + games + "\n  files:" + files +
         "\nUTILS: DUP.ZIP[1 Old dup -1]\n  files: DUP.ZIP=utils DUP.ZIP ONLYFILE.ZIP=utils "
         "ONLYFILE.ZIP\n";
}

// The records after ALPHA.ZIP, which most cases rename. GONE.TXT has a record here but no file in
// the list below, for the case of a missing file.
const std::string kBetaOnward =
    " BETA.ZIP[1 Beta -1] GONE.TXT[1 Gone -1] DUP.ZIP[1 New dup -1] "
    "ONLYFILE.ZIP[1 Only file -1]";
const std::string kOtherFiles =
    " BETA.ZIP=games BETA.ZIP DUP.ZIP=games DUP.ZIP ONLYFILE.ZIP=games ONLYFILE.ZIP";
// The state each plain refusal must leave behind, and the "before" state of the power cut test.
const std::string kUntouched =
    State(" ALPHA.ZIP[1 Alpha 0]" + kBetaOnward, " ALPHA.ZIP=games ALPHA.ZIP" + kOtherFiles);

// Each case gives a label, a change to the board (nullptr for none), the arguments, the exit
// status, standard output, standard error and the state afterwards. A moved file keeps its
// content, so "ALPHA2.ZIP=games ALPHA.ZIP" proves that the old file was moved and not made anew.
// The renamed record keeps its place in the directory.
TEST(RenameE2eTest, Cases) {
  const testkit::CurationCase cases[] = {
      {"the record and its file, the new name upper-cased",
       nullptr,
       {"rename", "games", "alpha.zip", "alpha2.zip"},
       0,
       "GAMES ALPHA.ZIP: renamed to ALPHA2.ZIP\r\n",
       "",
       State(" ALPHA2.ZIP[1 Alpha 0]" + kBetaOnward, " ALPHA2.ZIP=games ALPHA.ZIP" + kOtherFiles)},
      {"a record whose file is missing is renamed alone",
       nullptr,
       {"rename", "GAMES", "GONE.TXT", "GONE"},
       0,
       "GAMES GONE.TXT: renamed to GONE (its file is missing: the record alone)\r\n",
       "",
       State(" ALPHA.ZIP[1 Alpha 0] BETA.ZIP[1 Beta -1] GONE[1 Gone -1] DUP.ZIP[1 New dup -1] "
             "ONLYFILE.ZIP[1 Only file -1]",
             " ALPHA.ZIP=games ALPHA.ZIP" + kOtherFiles)},
      {"a name a record has",
       nullptr,
       {"rename", "GAMES", "ALPHA.ZIP", "beta.zip"},
       1,
       "",
       "qfx: rename: GAMES ALPHA.ZIP: area GAMES has a record BETA.ZIP; nothing renamed\n",
       kUntouched},
      {"a name a file has",
       [](const std::string& d) { board::WriteFile(d + "/FILES/GAMES/stray.zip", "stray"); },
       {"rename", "GAMES", "ALPHA.ZIP", "STRAY.ZIP"},
       1,
       "",
       "qfx: rename: GAMES ALPHA.ZIP: area GAMES has a file STRAY.ZIP; nothing renamed\n",
       State(" ALPHA.ZIP[1 Alpha 0]" + kBetaOnward,
             " ALPHA.ZIP=games ALPHA.ZIP" + kOtherFiles + " stray.zip=stray")},
      {"no record of the name",
       nullptr,
       {"rename", "GAMES", "NOPE.ZIP", "NEW.ZIP"},
       1,
       "",
       "qfx: warning: no record NOPE.ZIP in area GAMES\n",
       kUntouched},
      {"a link in place of the file",
       [](const std::string& d) {
         ::unlink((d + "/FILES/GAMES/ALPHA.ZIP").c_str());
         // A failed ASSERT leaves only this lambda, not the test; the state check with its <link>
         // entry would then fail as well. The link must still be in place after the refusal.
         ASSERT_EQ(::symlink("/etc/hostname", (d + "/FILES/GAMES/ALPHA.ZIP").c_str()), 0);
       },
       {"rename", "GAMES", "ALPHA.ZIP", "A.ZIP"},
       1,
       "",
       "qfx: rename: GAMES ALPHA.ZIP cannot be moved to GAMES A.ZIP (error 5): a link, or a "
       "directory on another file system; nothing renamed\n",
       State(" ALPHA.ZIP[1 Alpha 0]" + kBetaOnward, " ALPHA.ZIP=<link>" + kOtherFiles)},
      {"a directory file without write permission",
       [](const std::string& d) { ::chmod((d + "/DIRS/GAMES.DIR").c_str(), 0444); },
       {"rename", "GAMES", "ALPHA.ZIP", "A.ZIP"},
       5,
       "Runtime error 005 at open DIRS\\GAMES.DIR.\r\n",
       "read-only",
       kUntouched},
  };
  for (const testkit::CurationCase& c : cases) testkit::ExpectCurationCase(c);
}

TEST(RenameE2eTest, UsageMistakes) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"rename", "GAMES", "ALPHA.ZIP"}, "give AREA, OLD and NEW"},
      {{"rename", "GAMES", "ALPHA.ZIP", "../A.ZIP"}, "path separator"},
      {{"rename", "GAMES", "ALPHA.ZIP", ".."}, "\"..\""},
      {{"rename", "GAMES", "A/B", "A.ZIP"}, "path separator"},
      {{"rename", "GAMES", "ALPHA.ZIP", "A*.ZIP"}, "a character DOS forbids"},
      {{"rename", "GAMES", "ALPHA.ZIP", "ABCDEFGHI.ZI"}, "not a DOS name"},
      {{"rename", "GAMES", "ALPHA.ZIP", "A.ZIPX"}, "not a DOS name"},
      {{"rename", "GAMES", "ALPHA.ZIP", "A.B.C"}, "not a DOS name"},
      {{"rename", "GAMES", "ALPHA.ZIP", ".ZIP"}, "not a DOS name"},
      {{"rename", "GAMES", "ALPHA.ZIP", "alpha.zip"}, "the name the record has"},
      {{"rename", "GAMES", "ALPHA.ZIP", "A.ZIP", "--force"}, "unknown option '--force'"},
  };
  for (const Case& c : cases) testkit::ExpectUsageMistake(c.args, c.err);
}

TEST(RenameE2eTest, DryRunChangesNothing) {
  TempDir dir;
  board::WriteCurationBoard(dir.path());
  board::Snapshot before = board::TakeSnapshot(dir.path());
  BinaryResult r = RunBinary({"-n", "rename", "GAMES", "BETA.ZIP", "B.ZIP"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // Standard output reads as it would after a real rename; only standard error tells which board
  // file would have been written.
  EXPECT_EQ(r.out, "GAMES BETA.ZIP: renamed to B.ZIP\r\n");
  EXPECT_NE(r.err.find("GAMES.DIR"), std::string::npos) << r.err;
  EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir.path())), "");
}

// An uninterrupted run on the counting disk gives the number of changes and the finished state.
// Each cut then gets a fresh board, a run that loses power after that change, and a second command
// that has to recover what was left.
TEST(RenameCrashTest, APowerCutAtEachChangeEndsBeforeOrAfter) {
  const std::vector<std::string> args = {"rename", "GAMES", "ALPHA.ZIP", "A.ZIP"};
  RealDisk real;
  TempDir reference;
  board::WriteCurationBoard(reference.path());
  CrashDisk counting(real);
  ASSERT_EQ(testkit::RunInProcess(args, reference.path(), counting).status, 0);
  const int64_t changes = counting.changes();
  // Drops whatever the finished run had not synced, so `after` holds only what a completed rename
  // is sure to leave on disk.
  counting.PowerCut();
  const std::string after = board::CurationState(reference.path());
  int finished = 0;
  // Two passes over all the cuts: one where nothing unsynced survives, and one where files whose
  // path holds /DIRS/ reach the disk early, so that a record may be ahead of its file.
  for (const char* written_back : {"", "/DIRS/"}) {
    for (int64_t cut = 1; cut <= changes; ++cut) {
      SCOPED_TRACE("power lost after change " + std::to_string(cut) + ", " +
                   counting.log()[static_cast<size_t>(cut - 1)]);
      TempDir dir;
      board::WriteCurationBoard(dir.path());
      CrashDisk disk(real);
      disk.CutAfter(cut);
      testkit::RunInProcess(args, dir.path(), disk);
      disk.PowerCut(written_back);
      // The next command that writes deals with a journal left behind. This one names no flag and
      // works on UTILS, so it cannot hide a half-done rename in GAMES.
      testkit::RunResult flag = testkit::RunInProcess({"flag", "UTILS", "/q"}, dir.path(), real);
      EXPECT_EQ(flag.status, 0) << flag.errors;
      std::string state = board::CurationState(dir.path());
      // Record and file must agree: both have the old name or both the new one. A new record
      // beside an old file matches neither state.
      EXPECT_TRUE(state == kUntouched || state == after) << state;
      EXPECT_FALSE(std::filesystem::exists(dir / "DATA/QFX-REDO.JNL"));
      finished += state == after ? 1 : 0;
    }
  }
  // Without this, a rename that was dropped after every cut would pass too. The last cut comes
  // after the final change, so at least that run should end finished.
  EXPECT_GT(finished, 0);
}

// Here the real binary is killed, so the kernel keeps what was already written; what is tested is
// the order of the steps and the recovery, not the syncs.
TEST(RenameCrashTest, AKilledRenameIsFinishedOrNeverBegun) {
  TempDir pristine;
  board::WriteCurationBoard(pristine.path());
  std::string after;
  int64_t full_run = 0;
  {
    // One run left to finish gives both the state to compare with and its duration, which
    // KillBinaryAtRandom receives for each attempt.
    TempDir probe;
    probe.CopyFrom(pristine.path());
    ASSERT_EQ(
        testkit::TimedRunBinary({"rename", "GAMES", "BETA.ZIP", "B.ZIP"}, probe.path(), &full_run),
        0);
    after = board::CurationState(probe.path());
  }
  // A fixed seed repeats the same random numbers, though the step a kill hits still depends on the
  // timing of the machine.
  std::mt19937 random(31);
  int kills = 0;
  for (int attempt = 0; attempt < 30; ++attempt) {
    SCOPED_TRACE(attempt);
    TempDir dir;
    dir.CopyFrom(pristine.path());
    // Only runs that were really killed are counted. An attempt that finished first goes through
    // the same checks and must match `after`.
    if (testkit::KillBinaryAtRandom({"rename", "GAMES", "BETA.ZIP", "B.ZIP"}, dir.path(), random,
                                    full_run))
      ++kills;
    // Recovery runs in the built binary as well; the state may only be judged once this command
    // has dealt with any journal.
    ASSERT_EQ(RunBinary({"flag", "UTILS", "/q"}, dir.path()).status, 0);
    std::string state = board::CurationState(dir.path());
    ASSERT_TRUE(state == board::CurationState(pristine.path()) || state == after) << state;
    ASSERT_FALSE(std::filesystem::exists(dir / "DATA/QFX-REDO.JNL"));
  }
  // The count is printed and not checked, since a fast machine may finish many runs before the
  // kill.
  std::printf("[ crash    ] %d kills during a rename\n", kills);
}

}  // namespace
}  // namespace qfx
