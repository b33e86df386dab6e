// A move cut short, by a power cut at each of its changes (the crash disk)
// and by real kills: the next run that writes leaves every record and every
// file in one place, as before the move or as after it. And a move against
// imports and refreshes of both areas, as real processes: no record is
// lost or duplicated.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/crash_disk.h"
#include "support/curation_board.h"
#include "support/entry_values.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;

// The curation board with `extra` more records in GAMES, M0000.ZIP ...,
// each with its file.
void WriteBigCurationBoard(const std::string& dir, int extra) {
  // The fixed board comes first because the loop extends the GAMES directory it leaves; the extra
  // records are added behind the ones already there.
  board::WriteCurationBoard(dir);
  std::string bytes = board::ReadFile(dir + "/DIRS/GAMES.DIR");
  for (int i = 0; i < extra; ++i) {
    char name[16];
    // "M%04d.ZIP" takes 9 characters and the terminating zero for i up to 9999, so 16 bytes hold
    // it.
    std::snprintf(name, sizeof name, "M%04d.ZIP", i);
    bytes += board::EntryBytes(board::MakeEntry(name, i, "Many " + std::to_string(i)));
    // Each file holds its own name, so contents that ended up under another name would show.
    board::WriteFile(dir + "/FILES/GAMES/" + name, name);
  }
  // The directory goes back in one write, once all the extra records are appended in memory.
  board::WriteFile(dir + "/DIRS/GAMES.DIR", bytes);
}

// A full run on a counting disk gives the number of changes and the state after the move. The same
// move is then repeated on a fresh board for each change, with power lost right after it, and a
// later writing run must bring the board to one of the two known states.
TEST(MoveCrashTest, APowerCutAtEachChangeEndsBeforeOrAfter) {
  // The names cover three kinds of record: ALPHA.ZIP has a file, GONE.TXT has none, and DUP.ZIP is
  // also in UTILS, so without --replace it would be refused.
  const std::vector<std::string> args = {"move",    "GAMES",      "ALPHA.ZIP", "GONE.TXT",
                                         "DUP.ZIP", "--to=UTILS", "--replace"};
  RealDisk real;
  testkit::TempDir reference;
  board::WriteCurationBoard(reference.path());
  const std::string before = board::CurationState(reference.path());
  CrashDisk counting(real);
  ASSERT_EQ(testkit::RunInProcess(args, reference.path(), counting).status, 0);
  const int64_t changes = counting.changes();
  // The reference loses power too, after its run has ended, so `after` is what a completed move
  // leaves behind a cut.
  counting.PowerCut();
  const std::string after = board::CurationState(reference.path());
  // Were the two states equal, the check in the loop could not tell a finished move from one never
  // begun.
  ASSERT_NE(after, before);

  int finished = 0;
  int undone = 0;
  // Every cut is tried once for each of the two arguments to PowerCut, so 10 changes would give 20
  // cuts, and finished + undone is twice `changes`.
  for (const char* written_back : {"", "/DIRS/"}) {
    for (int64_t cut = 1; cut <= changes; ++cut) {
      // Cuts count from 1 and the log from 0: cut 1 is described by log()[0].
      SCOPED_TRACE("power lost after change " + std::to_string(cut) + ", " +
                   counting.log()[static_cast<size_t>(cut - 1)] +
                   ", written back: " + written_back);
      testkit::TempDir dir;
      board::WriteCurationBoard(dir.path());
      CrashDisk disk(real);
      disk.CutAfter(cut);
      // The status is not checked, since the run loses its disk on the way; only what it leaves on
      // the board counts.
      testkit::RunInProcess(args, dir.path(), disk);
      disk.PowerCut(written_back);
      // A run that only reads changes nothing; the next that writes finishes.
      std::string left = board::CurationState(dir.path());
      EXPECT_EQ(testkit::RunInProcess({"list", "UTILS"}, dir.path(), real).status, 0);
      EXPECT_EQ(board::CurationState(dir.path()), left);
      // Neither reference state has had this flag run, so the comparison also relies on flag
      // leaving everything CurationState shows as it was.
      testkit::RunResult flag = testkit::RunInProcess({"flag", "GAMES", "/q"}, dir.path(), real);
      EXPECT_EQ(flag.status, 0) << flag.errors;
      std::string state = board::CurationState(dir.path());
      EXPECT_TRUE(state == before || state == after) << state;
      EXPECT_FALSE(fs::exists(dir / "DATA/QFX-REDO.JNL"));
      // The conditional yields the variable itself, not a copy, so the increment reaches the
      // chosen counter.
      ++(state == after ? finished : undone);
    }
  }
  std::printf("[ crash    ] %lld changes: %d cuts finished, %d never begun\n",
              static_cast<long long>(changes), finished, undone);
  // Both outcomes must occur. Otherwise a move that was dropped after every cut, or one that no
  // cut ever stopped in time, would pass the either-or check above.
  EXPECT_GT(finished, 0);
  EXPECT_GT(undone, 0);
}

// The same promise with the real binary killed from outside, at moments no list of changes
// chooses. The next writing run, here a flag of UTILS, has to settle the board.
TEST(MoveCrashTest, AKilledMoveIsFinishedOrNeverBegun) {
  constexpr int kExtra = 400;
  const std::vector<std::string> args = {"move", "GAMES", "M*", "BETA.ZIP", "--to=UTILS"};
  testkit::TempDir pristine;
  WriteBigCurationBoard(pristine.path(), kExtra);
  const std::string before = board::CurationState(pristine.path());
  std::string after;
  int64_t full_run = 0;
  {
    // The probe is a copy, so `pristine` stays the board before the move. One undisturbed run
    // supplies both the final state and the duration handed to KillBinaryAtRandom.
    testkit::TempDir probe;
    probe.CopyFrom(pristine.path());
    ASSERT_EQ(testkit::TimedRunBinary(args, probe.path(), &full_run), 0);
    after = board::CurationState(probe.path());
  }
  // The seed is fixed, but the kills still land differently from run to run, as process timing
  // varies.
  std::mt19937 random(2024);
  int kills = 0;
  int finished = 0;
  int undone = 0;
  // Stops at 12 kills or after 40 attempts. An attempt not counted as a kill still goes through
  // all the checks below.
  for (int attempt = 0; attempt < 40 && kills < 12; ++attempt) {
    SCOPED_TRACE(attempt);
    testkit::TempDir dir;
    dir.CopyFrom(pristine.path());
    if (testkit::KillBinaryAtRandom(args, dir.path(), random, full_run)) ++kills;
    testkit::BinaryResult flag = testkit::RunBinary({"flag", "UTILS", "/q"}, dir.path());
    ASSERT_EQ(flag.status, 0) << flag.err;
    std::string state = board::CurationState(dir.path());
    ASSERT_TRUE(state == before || state == after) << state;
    ASSERT_FALSE(fs::exists(dir / "DATA/QFX-REDO.JNL"));
    ++(state == after ? finished : undone);
  }
  std::printf("[ crash    ] %d kills during a move: %d finished, %d never begun\n", kills, finished,
              undone);
  // Only a kill is required, not both outcomes, because random moments need not produce each of
  // them.
  EXPECT_GT(kills, 0);
}

// Every record name of both areas, each with how often it is there.
std::map<std::string, int> RecordCounts(const std::string& dir) {
  // Both areas are summed by name, so a moved record keeps its count. A lost one drops out, a
  // duplicate counts one more, and DUP.ZIP, which is in both areas, counts 2.
  std::map<std::string, int> counts;
  for (const char* area : {"GAMES", "UTILS"}) {
    std::string bytes = board::ReadFile(dir + "/DIRS/" + area + ".DIR");
    // The bound keeps a partial record at the end of the file from being decoded.
    for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize)
      ++counts[DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at)).name];
  }
  return counts;
}

TEST(MoveCrashTest, AMoveBesideImportsAndRefreshesOfBothAreas) {
  constexpr int kExtra = 200;
  constexpr int kUploads = 20;
  testkit::TempDir pristine;
  WriteBigCurationBoard(pristine.path(), kExtra);
  for (const char* area : {"GAMES", "UTILS"}) {
    std::string list;
    for (int i = 0; i < kUploads; ++i) {
      // The area's first letter makes the names differ, GUP0.TXT against UUP0.TXT, so an upload
      // moved from GAMES meets no namesake in UTILS.
      std::string name = std::string(1, area[0]) + "UP" + std::to_string(i) + ".TXT";
      board::WriteFile(pristine / ("FILES/" + std::string(area) + "/" + name), "upload");
      // Pads the name to 14 characters, so the description starts in the same column for GUP0.TXT
      // and GUP19.TXT.
      name.resize(14, ' ');
      list += name + "Upload\r\n";
    }
    board::WriteFile(pristine / ("FILES/" + std::string(area) + "/FILES.BBS"), list);
  }
  // The uploads are so far only listed in FILES.BBS, so they are added to the expected counts by
  // hand, once each. Which area a GUP record ends in depends on the order of the runs and is left
  // open.
  std::map<std::string, int> expected = RecordCounts(pristine.path());
  for (const char* area : {"G", "U"}) {
    for (int i = 0; i < kUploads; ++i)
      expected[std::string(area) + "UP" + std::to_string(i) + ".TXT"] = 1;
  }
  std::mt19937 random(77);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    testkit::TempDir dir;
    dir.CopyFrom(pristine.path());
    std::vector<std::vector<std::string>> runs = {
        {"move", "GAMES", "M*", "GUP*", "--to=UTILS"},
        {"add", "GAMES", "/q"},
        {"add", "UTILS", "/q"},
        {"refresh", "GAMES", "/q"},
        {"refresh", "UTILS", "/q"},
    };
    // Shuffled before the start, so that pids[i] belongs to runs[i] when the statuses are checked.
    std::shuffle(runs.begin(), runs.end(), random);
    std::vector<pid_t> pids;
    for (const std::vector<std::string>& run : runs) {
      pids.push_back(testkit::StartBinary(run, dir.path()));
      // Up to 1999 microseconds between starts lets the runs overlap in varying ways.
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    }
    for (size_t i = 0; i < pids.size(); ++i) {
      int status = testkit::WaitProgram(pids[i]);
      // A move that found no upload of GAMES yet warns of GUP*.
      EXPECT_TRUE(status == 0 || (runs[i][0] == "move" && status == 1)) << runs[i][0];
    }
    EXPECT_EQ(RecordCounts(dir.path()), expected);
    // Each moved record's file went with it.
    for (int i = 0; i < kExtra; i += 37) {
      char name[16];
      std::snprintf(name, sizeof name, "M%04d.ZIP", i);
      EXPECT_TRUE(fs::exists(dir / ("FILES/UTILS/" + std::string(name)))) << name;
      EXPECT_FALSE(fs::exists(dir / ("FILES/GAMES/" + std::string(name)))) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "DATA/QFX-REDO.JNL"));
  }
}

}  // namespace
}  // namespace qfx
