#include "commands/pack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "platform/real_disk.h"
#include "store/pack_journal.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/entry_values.h"
#include "support/faulty_disk.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::RunInProcess;
using testkit::RunResult;
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const std::string& dir) {
  Snapshot files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(dir)) {
    if (item.is_regular_file())
      files[std::filesystem::relative(item.path(), dir).string()] =
          board::ReadFile(item.path().string());
  }
  return files;
}

// The text every record of every directory file shows, by file and record.
std::vector<std::string> Texts(const std::string& dir) {
  std::string store = board::ReadFile(dir + "/DATA/VERBOSE.DAT");
  std::vector<std::string> texts;
  for (const auto& item : std::filesystem::directory_iterator(dir + "/DIRS")) {
    if (item.path().extension() != ".DIR") continue;  // a new file a stopped pack left
    std::string bytes = board::ReadFile(item.path().string());
    for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize) {
      FileEntry e = DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at));
      std::string text =
          e.verbose_offset < 0 || e.verbose_length == 0
              ? std::string()
              : store.substr(static_cast<size_t>(e.verbose_offset), e.verbose_length);
      texts.push_back(item.path().filename().string() + " " + e.name + " " + text);
    }
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// A random board: several areas, texts shared by records and overlapping,
// unreferenced gaps, empty texts pointing anywhere, a trailing fragment and
// an orphan directory file that no area names.
std::vector<std::string> WriteRandomBoard(const std::string& dir, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::filesystem::create_directories(dir + "/DATA");
  std::filesystem::create_directories(dir + "/DIRS");
  board::WriteFile(dir + "/QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
  std::string store;
  std::vector<std::pair<int32_t, uint16_t>> texts;
  for (int i = 0; i < 40; ++i) {
    if (pick(3) == 0) store += std::string(static_cast<size_t>(1 + pick(50)), 'g');  // a gap
    std::string text;
    for (int line = pick(4); line >= 0; --line)
      text += "Text " + std::to_string(i) + " line " + std::to_string(line) + "\r";
    texts.push_back({static_cast<int32_t>(store.size()), static_cast<uint16_t>(text.size())});
    store += text;
  }
  store += "unreferenced tail\r";
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", store);

  std::vector<AreaRecord> areas;
  std::vector<std::string> names;
  int area_count = 2 + pick(4);
  for (int a = 0; a <= area_count; ++a) {
    std::string name = a == area_count ? "ORPHAN" : "AREA" + std::to_string(a);
    std::vector<FileEntry> entries;
    for (int r = pick(12); r >= 0; --r) {
      FileEntry e = board::MakeEntry("F" + std::to_string(a) + "_" + std::to_string(r) + ".ZIP",
                                     r * 100, "File");
      e.reserved = {1, 2, 3, 4, 5};
      int kind = pick(6);
      if (kind == 0) {
        e.verbose_offset = -1;
      } else if (kind == 1) {
        e.verbose_offset = pick(2) ? -9 : 1 << 30;  // an empty text, anywhere
        e.verbose_length = 0;
      } else {
        auto [offset, length] = texts[static_cast<size_t>(pick(static_cast<int>(texts.size())))];
        if (kind == 2 && length > 4) {  // a part of another text
          offset += 2;
          length = static_cast<uint16_t>(length - 3);
        }
        e.verbose_offset = offset;
        e.verbose_length = length;
      }
      entries.push_back(e);
    }
    std::string bytes = board::DirectoryBytes(entries);
    if (pick(4) == 0) bytes += "frag";
    board::WriteFile(dir + "/DIRS/" + name + ".DIR", bytes);
    if (a < area_count) {
      areas.push_back({name, "Area " + name, "FILES\\"});
      names.push_back(name);
    }
  }
  std::filesystem::create_directories(dir + "/FILES");
  board::WriteFile(dir + "/DATA/FBASES.DAT", board::CatalogueBytes(areas));
  return names;
}

RunResult ListAll(const std::string& dir, const std::vector<std::string>& areas) {
  std::vector<std::string> args = {"list", "/u", "/f"};
  args.insert(args.end(), areas.begin(), areas.end());
  return RunInProcess(args, dir);
}

int64_t SizeOf(const std::string& path) { return std::filesystem::file_size(path); }

TEST(PackTest, RandomBoardsListTheSameAndASecondPackChangesNothing) {
  for (unsigned seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE(seed);
    testkit::TempDir dir;
    std::vector<std::string> areas = WriteRandomBoard(dir.path(), seed);
    RunResult before = ListAll(dir.path(), areas);
    std::vector<std::string> texts = Texts(dir.path());
    int64_t old_size = SizeOf(dir / "DATA/VERBOSE.DAT");
    Snapshot old_files = Take(dir.path());

    RunResult pack = RunInProcess({"pack"}, dir.path());
    ASSERT_EQ(pack.status, 0) << pack.output;
    int64_t new_size = SizeOf(dir / "DATA/VERBOSE.DAT");
    EXPECT_LT(new_size, old_size);
    EXPECT_EQ(pack.output, "VERBOSE.DAT packed: " + std::to_string(old_size) + " bytes to " +
                               std::to_string(new_size) + " bytes\r\n");
    EXPECT_EQ(ListAll(dir.path(), areas).output, before.output);
    EXPECT_EQ(Texts(dir.path()), texts);  // the orphan's texts too
    // Only the text offsets of the records changed.
    Snapshot new_files = Take(dir.path());
    ASSERT_EQ(new_files.size(), old_files.size());
    for (const auto& [name, bytes] : old_files) {
      if (name.find(".DIR") == std::string::npos) continue;
      const std::string& now = new_files[name];
      ASSERT_EQ(now.size(), bytes.size()) << name;
      for (size_t i = 0; i < bytes.size(); ++i) {
        size_t in_record = i % FileEntry::kSize;
        bool offset_field =
            in_record >= 79 && in_record < 83 && i + 150 - in_record <= bytes.size();
        if (!offset_field) {
          ASSERT_EQ(now[i], bytes[i]) << name << " byte " << i;
        }
      }
    }

    RunResult again = RunInProcess({"pack"}, dir.path());
    EXPECT_EQ(again.output, "VERBOSE.DAT packed: " + std::to_string(new_size) + " bytes to " +
                                std::to_string(new_size) + " bytes\r\n");
    EXPECT_EQ(Take(dir.path()), new_files);
  }
}

class PackBrokenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDir("DATA");
    dir_.MakeDir("DIRS");
    board::WriteFile(dir_ / "QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
    board::WriteFile(dir_ / "DATA/FBASES.DAT",
                     board::CatalogueBytes({{"GAMES", "Games", "FILES\\"}}));
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "gap\rKept\r");
    FileEntry kept = board::MakeEntry("KEPT.ZIP", 1);
    kept.verbose_offset = 4;
    kept.verbose_length = 5;
    FileEntry past = board::MakeEntry("PAST.ZIP", 1);
    past.verbose_offset = 8;
    past.verbose_length = 10;
    FileEntry negative = board::MakeEntry("", 1);
    negative.verbose_offset = -2;
    negative.verbose_length = 3;
    board::WriteFile(dir_ / "DIRS/GAMES.DIR", board::DirectoryBytes({kept, past, negative}));
  }
  testkit::TempDir dir_;
};

TEST_F(PackBrokenTest, RefusesNamingTheRecordsAndChangesNothing) {
  Snapshot before = Take(dir_.path());
  RunResult run = RunInProcess({"pack"}, dir_.path());
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.output,
            "DIRS\\GAMES.DIR: PAST.ZIP: text pointer outside VERBOSE.DAT: offset "
            "8, length 10\r\n"
            "DIRS\\GAMES.DIR: record 2: text pointer outside VERBOSE.DAT: offset "
            "-2, length 3\r\n"
            "2 records point outside VERBOSE.DAT; nothing was packed\r\n");
  EXPECT_NE(run.errors.find("--drop-broken"), std::string::npos);
  EXPECT_EQ(Take(dir_.path()), before);
  // Words it does not know change nothing either.
  EXPECT_EQ(RunInProcess({"pack", "--drop-brokn"}, dir_.path()).status, 64);
  EXPECT_EQ(RunInProcess({"pack", "GAMES"}, dir_.path()).status, 64);
  EXPECT_EQ(Take(dir_.path()), before);
}

TEST_F(PackBrokenTest, DropBrokenClearsThoseTextsAndSaysHowMany) {
  RunResult run = RunInProcess({"pack", "--drop-broken"}, dir_.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("2 broken texts dropped\r\nVERBOSE.DAT packed: 9 bytes to 5 bytes\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(board::ReadFile(dir_ / "DATA/VERBOSE.DAT"), "Kept\r");
  std::string bytes = board::ReadFile(dir_ / "DIRS/GAMES.DIR");
  for (int r = 0; r < 3; ++r) {
    FileEntry e = DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + r * 150));
    EXPECT_EQ(e.verbose_offset, r == 0 ? 0 : -1);
    EXPECT_EQ(e.verbose_length, r == 0 ? 5 : 0);
  }
  EXPECT_EQ(RunInProcess({"check"}, dir_.path()).output.find("outside"), std::string::npos);
}

TEST(PackJournalTest, ATornJournalIsToldFromAWholeOne) {
  std::vector<PackRename> renames = {{"A.NEW", "A", 10, std::string(64, 'a')},
                                     {"D\\B C.NEW", "D\\B C", 0, std::string(64, 'b')}};
  std::string bytes = EncodePackJournal(renames);
  std::optional<std::vector<PackRename>> back = DecodePackJournal(bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[1].from, "D\\B C.NEW");
  EXPECT_EQ((*back)[0].size, 10);
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(DecodePackJournal(bytes.substr(0, cut))) << cut;
  bytes[20] ^= 1;
  EXPECT_FALSE(DecodePackJournal(bytes));
}

// A pack stopped at every one of its disk operations, by a kill (nothing
// more reaches the disk) or by a failure (the run ends through its error
// path): the next qfx run, whatever its command, finds every record's text
// as before, and the board is either all old or all packed.
void SweepPack(bool kill) {
  testkit::TempDir pristine;
  std::vector<std::string> areas = WriteRandomBoard(pristine.path(), 7);
  std::vector<std::string> texts = Texts(pristine.path());
  RunResult listed = ListAll(pristine.path(), areas);
  int64_t operations = 0;
  {
    testkit::TempDir dir;
    dir.CopyFrom(pristine.path());
    RealDisk real;
    FaultyDisk disk(real);
    ASSERT_EQ(RunInProcess({"pack"}, dir.path(), disk).status, 0);
    operations = disk.count();
  }
  ASSERT_GT(operations, 20);
  {
    for (int64_t i = 1; i <= operations; ++i) {
      SCOPED_TRACE((kill ? "killed at " : "failed at ") + std::to_string(i));
      testkit::TempDir dir;
      dir.CopyFrom(pristine.path());
      RealDisk real;
      FaultyDisk disk(real);
      if (kill) {
        disk.StopAt(i);
      } else {
        disk.FailAt(i);
      }
      RunInProcess({"pack"}, dir.path(), disk);
      // Any command finishes or discards the pack first.
      RunResult next = ListAll(dir.path(), areas);
      ASSERT_EQ(next.output, listed.output);
      ASSERT_EQ(Texts(dir.path()), texts);
      EXPECT_FALSE(std::filesystem::exists(dir / "DATA/QFX-PACK.JNL"));
      RunResult pack = RunInProcess({"pack"}, dir.path());
      ASSERT_EQ(pack.status, 0) << pack.output;
      ASSERT_EQ(Texts(dir.path()), texts);
    }
  }
}

TEST(PackCrashTest, KilledAtEveryOperationEveryTextSurvives) { SweepPack(true); }
TEST(PackCrashTest, FailingAtEveryOperationEveryTextSurvives) { SweepPack(false); }

}  // namespace
}  // namespace qfx

namespace qfx {
namespace {

TEST(PackTest, ADryRunReportsTheSameAndChangesNothing) {
  testkit::TempDir dir;
  WriteRandomBoard(dir.path(), 3);
  Snapshot before = Take(dir.path());
  RunResult dry = RunInProcess({"-n", "pack"}, dir.path());
  EXPECT_EQ(dry.status, 0) << dry.errors;
  EXPECT_EQ(Take(dir.path()), before);
  RunResult real = RunInProcess({"pack"}, dir.path());
  EXPECT_EQ(real.output, dry.output);
  EXPECT_NE(Take(dir.path()), before);
}

TEST(PackTest, AnAppendPastTwoGibibytesEndsWith101AndPointsToPack) {
  testkit::TempDir dir;
  dir.MakeDir("DATA");
  dir.MakeDir("DIRS");
  dir.MakeDir("FILES");
  board::WriteFile(dir / "QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
  board::WriteFile(dir / "DATA/FBASES.DAT", board::CatalogueBytes({{"GAMES", "G", "FILES\\"}}));
  board::WriteFile(dir / "DIRS/GAMES.DIR", board::DirectoryBytes({board::MakeEntry("A.ZIP", 1)}));
  board::WriteFile(dir / "FILES/A.ZIP", archive::ZipWithDiz("A long description\r\n"));
  board::WriteFile(dir / "DATA/VERBOSE.DAT", "");
  ASSERT_EQ(::truncate((dir / "DATA/VERBOSE.DAT").c_str(), (int64_t{1} << 31) - 10), 0);
  RunResult run = RunInProcess({"refresh", "GAMES"}, dir.path());
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.errors.find("past 2 GiB"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("qfx pack"), std::string::npos) << run.errors;
}

// The journal a run finds first: whole new files are put in place, a torn
// journal or new files that are not whole are dropped with the old files kept.
TEST(PackRecoveryTest, FinishesWholePacksAndDiscardsTheRest) {
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    testkit::TempDir dir;
    std::vector<std::string> areas = WriteRandomBoard(dir.path(), 11);
    std::vector<std::string> texts = Texts(dir.path());
    RunResult listed = ListAll(dir.path(), areas);
    // A pack stopped just before its first rename leaves its journal.
    int64_t renames_at = 0;
    {
      testkit::TempDir probe;
      probe.CopyFrom(dir.path());
      RealDisk real;
      FaultyDisk disk(real);
      ASSERT_EQ(RunInProcess({"pack"}, probe.path(), disk).status, 0);
      // The first rename puts the journal in place; the next, a board file.
      int renames = 0;
      for (const DiskEvent& event : disk.log()) {
        ++renames_at;
        if (event.op == DiskOp::kRename && ++renames == 2) break;
      }
    }
    RealDisk real;
    FaultyDisk disk(real);
    disk.StopAt(renames_at);
    RunInProcess({"pack"}, dir.path(), disk);
    ASSERT_TRUE(std::filesystem::exists(dir / "DATA/QFX-PACK.JNL"));
    std::string new_store = dir / "DATA/VERBOSE.DAT.QFX-NEW";
    ASSERT_TRUE(std::filesystem::exists(new_store));
    int64_t old_size = SizeOf(dir / "DATA/VERBOSE.DAT");
    if (kind == 1) {  // torn journal
      std::string journal = board::ReadFile(dir / "DATA/QFX-PACK.JNL");
      board::WriteFile(dir / "DATA/QFX-PACK.JNL", journal.substr(0, journal.size() / 2));
    } else if (kind == 2) {  // a new file that is not whole
      std::filesystem::resize_file(new_store, SizeOf(new_store) - 1);
    }
    RunResult next = ListAll(dir.path(), areas);
    EXPECT_EQ(next.output, listed.output);
    EXPECT_EQ(Texts(dir.path()), texts);
    EXPECT_FALSE(std::filesystem::exists(dir / "DATA/QFX-PACK.JNL"));
    if (kind == 0) {
      EXPECT_LT(SizeOf(dir / "DATA/VERBOSE.DAT"), old_size);
      EXPECT_FALSE(std::filesystem::exists(new_store));
    } else {
      EXPECT_EQ(SizeOf(dir / "DATA/VERBOSE.DAT"), old_size);
    }
    if (kind == 2) {
      EXPECT_FALSE(std::filesystem::exists(new_store));
    }
  }
}

}  // namespace
}  // namespace qfx

namespace qfx {
namespace {

TEST(PackTest, NewFilesKeepTheModeOfThoseTheyReplace) {
  testkit::TempDir dir;
  WriteRandomBoard(dir.path(), 8);
  ASSERT_EQ(::chmod((dir / "DATA/VERBOSE.DAT").c_str(), 0640), 0);
  ASSERT_EQ(::chmod((dir / "DIRS/AREA0.DIR").c_str(), 0660), 0);
  ASSERT_EQ(RunInProcess({"pack"}, dir.path()).status, 0);
  struct stat st;
  ASSERT_EQ(::stat((dir / "DATA/VERBOSE.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((dir / "DIRS/AREA0.DIR").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

TEST(PackTest, AReadOnlyBoardFileIsNotReplaced) {
  for (const char* file : {"DATA/VERBOSE.DAT", "DIRS/ORPHAN.DIR"}) {
    SCOPED_TRACE(file);
    testkit::TempDir dir;
    WriteRandomBoard(dir.path(), 5);
    ASSERT_EQ(::chmod((dir / file).c_str(), 0444), 0);
    Snapshot before = Take(dir.path());
    RunResult run = RunInProcess({"pack"}, dir.path());
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(Take(dir.path()), before);
  }
}

}  // namespace
}  // namespace qfx

namespace qfx {
namespace {

TEST(PackTest, NoDirectoryFileAtAllPacksNothing) {
  testkit::TempDir dir;
  WriteRandomBoard(dir.path(), 2);
  for (const auto& item : std::filesystem::directory_iterator(dir / "DIRS"))
    std::filesystem::remove(item.path());
  Snapshot before = Take(dir.path());
  RunResult run = RunInProcess({"pack"}, dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("no directory file"), std::string::npos) << run.errors;
  EXPECT_EQ(Take(dir.path()), before);
}

}  // namespace
}  // namespace qfx
