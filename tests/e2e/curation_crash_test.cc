// remove, purge and sort cut by a power cut after each of their changes,
// and killed as real processes: the next run leaves each record exactly
// once, as before the command or as after it, and every file where it was
// or where the command puts it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/crash_disk.h"
#include "support/pack_board.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;

// What a person sees of the board, and which files its areas hold.
struct Seen {
  std::string listed;
  std::string files;
  bool operator==(const Seen&) const = default;
};

Seen See(const std::string& dir, RealDisk& disk) {
  Seen seen;
  seen.listed = testkit::RunInProcess({"list", "/u", "/f"}, dir, disk).output;
  for (const char* area : {"FILES/GAMES", "FILES/UTILS", "FILES/TEXTS"}) {
    if (!fs::exists(fs::path(dir) / area)) continue;
    for (const auto& item : fs::directory_iterator(fs::path(dir) / area))
      seen.files += item.path().filename().string() + "\n";
  }
  return seen;
}

std::set<std::string> Names(const std::string& files) {
  std::set<std::string> names;
  std::istringstream in(files);
  for (std::string name; std::getline(in, name);) names.insert(name);
  return names;
}

bool Within(const std::set<std::string>& part, const std::set<std::string>& whole) {
  return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// As before, or as after; or, once records are gone, some of their files
// not yet deleted: a file is never deleted while its record is there.
::testing::AssertionResult BeforeOrAfter(const Seen& now, const Seen& before, const Seen& after) {
  if (now == before || now == after) return ::testing::AssertionSuccess();
  std::set<std::string> files = Names(now.files);
  if (now.listed == after.listed && Within(files, Names(before.files)) &&
      Within(Names(after.files), files))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << now.listed << now.files;
}

void CutEverywhere(const std::vector<std::string>& args) {
  SCOPED_TRACE(args[0]);
  RealDisk real;
  testkit::TempDir source;
  board::WriteSampleBoard(source.path());
  board::WriteSampleUploads(source.path());
  ASSERT_EQ(testkit::RunInProcess({"add", "/q"}, source.path(), real).status, 0);
  const Seen before = See(source.path(), real);

  testkit::TempDir reference;
  reference.CopyFrom(source.path());
  CrashDisk counting(real);
  ASSERT_EQ(testkit::RunInProcess(args, reference.path(), counting).status, 0);
  const int64_t changes = counting.changes();
  counting.PowerCut();
  const Seen after = See(reference.path(), real);
  ASSERT_NE(before, after);
  ASSERT_GT(changes, 2);

  for (const char* written_back : {"", "/DIRS/"}) {
    for (int64_t cut = 1; cut <= changes; ++cut) {
      testkit::TempDir dir;
      dir.CopyFrom(source.path());
      CrashDisk disk(real);
      disk.CutAfter(cut);
      testkit::RunInProcess(args, dir.path(), disk);
      SCOPED_TRACE("power lost after change " + std::to_string(cut) + ", " +
                   counting.log()[static_cast<size_t>(cut - 1)] +
                   ", written back: " + written_back);
      disk.PowerCut(written_back);
      // A run that only reads shows the board as before or as after.
      EXPECT_TRUE(BeforeOrAfter(See(dir.path(), real), before, after));
      // The next run that writes finishes what was begun.
      testkit::RunResult flag = testkit::RunInProcess({"flag", "TEXTS", "/q"}, dir.path(), real);
      EXPECT_EQ(flag.status, 0) << flag.errors;
      EXPECT_FALSE(fs::exists(dir / "DATA/QFX-REDO.JNL"));
      EXPECT_TRUE(BeforeOrAfter(See(dir.path(), real), before, after));
      // And the records are as after once it is run again.
      testkit::RunInProcess(args, dir.path(), real);
      EXPECT_EQ(See(dir.path(), real).listed, after.listed);
    }
  }
}

TEST(CurationPowerCutTest, RemoveEndsAsBeforeOrAfter) {
  CutEverywhere({"remove", "GAMES", "D*", "QUAKE.ZIP", "--delete-file"});
}

TEST(CurationPowerCutTest, PurgeEndsAsBeforeOrAfter) { CutEverywhere({"purge", "--unvalidated"}); }

TEST(CurationPowerCutTest, SortEndsAsBeforeOrAfter) {
  CutEverywhere({"sort", "--by=size", "GAMES", "UTILS"});
}

// Real kills at random moments of a run over a large area: a run that
// reads sees every record once, as before or as after, and so does every
// run after the next one that writes.
void KillAtRandom(const std::vector<std::string>& args, uint32_t seed) {
  SCOPED_TRACE(args[0]);
  testkit::TempDir pristine;
  board::WritePackBoard(pristine.path(), 2, 20000, 0);
  const std::vector<std::string> before = board::RecordTexts(pristine.path(), "AREA0.DIR");
  std::vector<std::string> after;
  int64_t full_run = 0;
  {
    testkit::TempDir probe;
    probe.CopyFrom(pristine.path());
    ASSERT_EQ(testkit::TimedRunBinary(args, probe.path(), &full_run), 0);
    after = board::RecordTexts(probe.path(), "AREA0.DIR");
  }
  ASSERT_NE(before, after);
  std::mt19937 random(seed);
  int kills = 0;
  for (int attempt = 0; attempt < 30 && kills < 10; ++attempt) {
    SCOPED_TRACE(attempt);
    testkit::TempDir dir;
    dir.CopyFrom(pristine.path());
    if (testkit::KillBinaryAtRandom(args, dir.path(), random, full_run)) ++kills;
    testkit::BinaryResult list = testkit::RunBinary({"list", "AREA1"}, dir.path());
    ASSERT_EQ(list.status, 0) << list.err;
    testkit::BinaryResult flag = testkit::RunBinary({"flag", "AREA1", "/q"}, dir.path());
    ASSERT_EQ(flag.status, 0) << flag.err;
    ASSERT_FALSE(fs::exists(dir / "DATA/QFX-REDO.JNL"));
    std::vector<std::string> left = board::RecordTexts(dir.path(), "AREA0.DIR");
    ASSERT_TRUE(left == before || left == after);
  }
  std::printf("[ crash    ] %d kills during %s\n", kills, args[0].c_str());
  EXPECT_GT(kills, 0);
}

TEST(CurationKillTest, AKilledRemoveLeavesEveryRecordOnce) {
  KillAtRandom({"remove", "AREA0", "F1*", "F5?.ZIP"}, 2001);
}

TEST(CurationKillTest, AKilledPurgeLeavesEveryRecordOnce) {
  KillAtRandom({"purge", "--older-than=0", "AREA0"}, 2002);
}

TEST(CurationKillTest, AKilledSortLeavesEveryRecordOnce) {
  KillAtRandom({"sort", "--by=name", "--reverse", "AREA0"}, 2003);
}

}  // namespace
}  // namespace qfx
