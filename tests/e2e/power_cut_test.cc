// A power cut after every change that add, refresh and flag make, then the
// same command run again: the board must be as one uninterrupted run left
// it. The disk double keeps what was synced apart from what was only done.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/real_disk.h"
#include "store/file_entry.h"
#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/crash_disk.h"
#include "support/entry_values.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;

using Board = board::Snapshot;

Board Take(const std::string& dir) { return board::TakeRecordsSnapshot(dir); }

std::string Differences(const Board& expected, const Board& actual) {
  return board::ChangedFiles(expected, actual);
}

class PowerCutTest : public ::testing::Test {
 protected:
  PowerCutTest() {
    board::WriteSampleBoard(template_.path());
    board::WriteSampleUploads(template_.path());
  }

  // A fresh copy of the board with its uploads.
  std::string FreshBoard(testkit::TempDir& dir) {
    dir.CopyFrom(template_.path());
    return dir.path();
  }

  // Cuts the power after each change of `args` in turn, runs it again,
  // and compares with an uninterrupted run.
  void CutEverywhere(const std::vector<std::string>& args, const std::string& written_back = "") {
    testkit::TempDir reference;
    RealDisk real;
    CrashDisk counting(real);
    ASSERT_EQ(testkit::RunInProcess(args, FreshBoard(reference), counting).status, 0);
    const int64_t changes = counting.changes();
    ASSERT_GT(changes, 0);
    const Board expected = Take(reference.path());
    // What a run that ended with 0 changed is on disk already.
    counting.PowerCut();
    EXPECT_EQ(Differences(expected, Take(reference.path())), "")
        << "a run that ended with 0 left changes unsynced";
    const std::string original_verbose = board::ReadFile(template_ / "DATA/VERBOSE.DAT");

    for (int64_t cut = 1; cut <= changes; ++cut) {
      testkit::TempDir dir;
      FreshBoard(dir);
      CrashDisk disk(real);
      disk.CutAfter(cut);
      testkit::RunInProcess(args, dir.path(), disk);
      SCOPED_TRACE("power lost after change " + std::to_string(cut) + ", " +
                   counting.log()[static_cast<size_t>(cut - 1)]);
      disk.PowerCut(written_back);
      testkit::RunResult again = testkit::RunInProcess(args, dir.path(), real);
      EXPECT_EQ(again.status, 0) << again.output;
      EXPECT_EQ(Differences(expected, Take(dir.path())), "");
      std::string verbose = board::ReadFile(dir / "DATA/VERBOSE.DAT");
      EXPECT_EQ(verbose.compare(0, original_verbose.size(), original_verbose), 0)
          << "VERBOSE.DAT lost texts it held";
    }
  }

  testkit::TempDir template_;
};

TEST_F(PowerCutTest, AddEndsAsAnUninterruptedRun) { CutEverywhere({"add", "GAMES", "/q"}); }

// The kernel may write a directory file back before VERBOSE.DAT is synced:
// records then point past the store's end until the run is repeated.
TEST_F(PowerCutTest, AddEndsAsAnUninterruptedRunWithRecordsWrittenBackEarly) {
  CutEverywhere({"add", "GAMES", "/q"}, ".DIR");
}

TEST_F(PowerCutTest, RefreshEndsAsAnUninterruptedRun) {
  CutEverywhere({"refresh", "GAMES", "UTILS", "/q"});
  CutEverywhere({"refresh", "GAMES", "/q"}, ".DIR");
}

// Quiet and without descriptions, refresh writes its records in runs.
TEST_F(PowerCutTest, RefreshWritingInRunsEndsAsAnUninterruptedRun) {
  CutEverywhere({"refresh", "GAMES", "UTILS", "/q", "/d"});
  CutEverywhere({"refresh", "GAMES", "/q", "/d"}, ".DIR");
}

TEST_F(PowerCutTest, FlagEndsAsAnUninterruptedRun) {
  CutEverywhere({"flag", "+P", "-V", "GAMES", "UTILS", "/q"});
}

// A power cut after every change of a pack, with and without the files it
// changes written back early: a run that reads shows every record's text
// as before, and so does every run after the next one that writes, which
// finishes the pack or drops a journal that was never made whole.
TEST(PackPowerCutTest, EveryTextSurvivesACutAnywhere) {
  testkit::TempDir source;
  board::WriteSampleBoard(source.path());
  board::WriteSampleUploads(source.path());
  RealDisk real;
  ASSERT_EQ(testkit::RunInProcess({"add", "/q"}, source.path(), real).status, 0);
  // Each refresh appends every text again and leaves the old copies unused.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(
        testkit::RunInProcess({"refresh", "GAMES", "UTILS", "/q"}, source.path(), real).status, 0);
  }
  const std::vector<std::string> list_all{"list", "/u", "/f"};
  const std::string listed = testkit::RunInProcess(list_all, source.path(), real).output;
  auto fresh = [&](testkit::TempDir& dir) { dir.CopyFrom(source.path()); };

  testkit::TempDir reference;
  fresh(reference);
  CrashDisk counting(real);
  ASSERT_EQ(testkit::RunInProcess({"pack"}, reference.path(), counting).status, 0);
  const int64_t changes = counting.changes();
  counting.PowerCut();
  ASSERT_LT(board::ReadFile(reference / "DATA/VERBOSE.DAT").size(),
            board::ReadFile(source / "DATA/VERBOSE.DAT").size());
  ASSERT_EQ(testkit::RunInProcess(list_all, reference.path(), real).output, listed);

  for (const char* written_back : {"", "/DIRS/", "VERBOSE"}) {
    for (int64_t cut = 1; cut <= changes; ++cut) {
      testkit::TempDir dir;
      fresh(dir);
      CrashDisk disk(real);
      disk.CutAfter(cut);
      testkit::RunInProcess({"pack"}, dir.path(), disk);
      SCOPED_TRACE("power lost after change " + std::to_string(cut) + ", " +
                   counting.log()[static_cast<size_t>(cut - 1)] +
                   ", written back: " + written_back);
      disk.PowerCut(written_back);
      testkit::RunResult after = testkit::RunInProcess(list_all, dir.path(), real);
      EXPECT_EQ(after.status, 0) << after.errors;
      EXPECT_EQ(after.output, listed);
      testkit::RunResult flag = testkit::RunInProcess({"flag", "TEXTS", "/q"}, dir.path(), real);
      EXPECT_EQ(flag.status, 0) << flag.errors;
      EXPECT_FALSE(fs::exists(dir / "DATA/QFX-REDO.JNL"));
      EXPECT_EQ(testkit::RunInProcess(list_all, dir.path(), real).output, listed);
      // The board is whole enough to pack again, and that changes no text.
      EXPECT_EQ(testkit::RunInProcess({"pack"}, dir.path(), real).status, 0);
      EXPECT_EQ(testkit::RunInProcess(list_all, dir.path(), real).output, listed);
    }
  }
}

// The disk double itself: what was only written is dropped, what was
// synced stays, and entries follow the syncs of their directory.
TEST(CrashDiskTest, KeepsOnlyWhatWasSynced) {
  testkit::TempDir dir;
  board::WriteFile(dir / "OLD.DAT", "old");
  board::WriteFile(dir / "GONE.DAT", "gone");
  RealDisk real;
  CrashDisk disk(real);
  testkit::ScopedChdir here(dir.path());
  std::unique_ptr<File> file;
  ASSERT_EQ(disk.Open("OLD.DAT", OpenMode::kReadWrite, &file), 0);
  ASSERT_EQ(file->Write(0, "new", 3), 0);
  ASSERT_EQ(file->Close(), 0);
  ASSERT_EQ(disk.Open("SYNCED.DAT", OpenMode::kCreate, &file), 0);
  ASSERT_EQ(file->Write(0, "kept", 4), 0);
  ASSERT_EQ(file->Sync(), 0);
  ASSERT_EQ(file->Close(), 0);
  ASSERT_EQ(disk.SyncDirectory("SYNCED.DAT"), 0);
  ASSERT_EQ(disk.Open("UNSYNCED.DAT", OpenMode::kCreate, &file), 0);
  ASSERT_EQ(file->Write(0, "lost", 4), 0);
  ASSERT_EQ(file->Sync(), 0);  // its data, but not its entry
  ASSERT_EQ(file->Close(), 0);
  ASSERT_EQ(disk.Remove("GONE.DAT"), 0);
  EXPECT_EQ(disk.changes(), 9);

  disk.PowerCut();
  EXPECT_EQ(board::ReadFile(dir / "OLD.DAT"), "old");
  EXPECT_EQ(board::ReadFile(dir / "SYNCED.DAT"), "kept");
  EXPECT_FALSE(board::FileExists(dir / "UNSYNCED.DAT"));
  EXPECT_EQ(board::ReadFile(dir / "GONE.DAT"), "gone");

  // After the cut every change fails.
  CrashDisk cut(real);
  cut.CutAfter(1);
  ASSERT_EQ(cut.Open("OLD.DAT", OpenMode::kReadWrite, &file), 0);
  EXPECT_EQ(file->Write(0, "a", 1), 0);
  EXPECT_NE(file->Write(0, "b", 1), 0);
  EXPECT_TRUE(cut.power_lost());
  EXPECT_EQ(board::ReadFile(dir / "OLD.DAT"), "ald");
}

}  // namespace
}  // namespace qfx

namespace qfx {
namespace {

// The order on a real kernel, as strace sees the built binary: the texts,
// then the records, then the list removed and its directory synced.
TEST(DurabilityOrderTest, TextsThenRecordsThenTheListGoes) {
  testkit::TempDir dir;
  board::WriteSampleBoard(dir.path());
  board::WriteSampleUploads(dir.path());
  std::string list = board::ReadFile(dir / "FILES/GAMES/FILES.BBS");
  board::WriteFile(dir / "FILES/GAMES/FILES.BBS", list.substr(0, list.find("MISSING.ZIP")));
  std::string log = dir / "strace.log";
  testkit::BinaryResult traced =
      testkit::RunProgram("/usr/bin/strace",
                          {"-f", "-y", "-o", log, "-e",
                           "trace=fdatasync,fsync,unlink,unlinkat,rename,renameat,renameat2",
                           QFX_BINARY, "add", "GAMES", "/q"},
                          dir.path(), {"ASAN_OPTIONS=detect_leaks=0"});
  if (traced.status != 0 || !board::FileExists(log)) {
    GTEST_SKIP() << "strace cannot trace here (status " << traced.status << "): " << traced.err;
  }
  std::string calls = board::ReadFile(log);
  auto at = [&](const std::string& what) {
    size_t found = calls.find(what);
    EXPECT_NE(found, std::string::npos) << what << " not in\n" << calls;
    return found;
  };
  size_t texts = at("VERBOSE.DAT>)");
  size_t records = at("GAMES.DIR>)");
  size_t removed = at("FILES/GAMES/FILES.BBS\"");
  size_t directory = at("fsync(");
  EXPECT_LT(texts, records) << calls;
  EXPECT_LT(records, removed) << calls;
  EXPECT_LT(removed, calls.find("FILES/GAMES>)", removed)) << calls;
  EXPECT_NE(directory, std::string::npos);
  EXPECT_FALSE(board::FileExists(dir / "FILES/GAMES/FILES.BBS"));
}

}  // namespace
}  // namespace qfx
