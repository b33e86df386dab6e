#include "commands/pack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "platform/dos_error.h"
#include "platform/real_disk.h"
#include "platform/sha256.h"
#include "store/text.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/entry_values.h"
#include "support/faulty_disk.h"
#include "support/forwarding_disk.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::RunInProcess;
using testkit::RunResult;
using Snapshot = std::map<std::string, std::string>;

// Maps each file's path below dir to its whole content, so comparing two snapshots also reveals
// files that were added or left behind. File modes and empty directories are not part of it.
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
    if (UpperCase(item.path().extension().string()) != ".DIR" || !item.is_regular_file()) continue;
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
  // Gives 0 to n - 1, for n above 0. The output of mt19937 is fixed by the standard while that of
  // the library's distributions is not, so the plain remainder makes a seed give the same numbers
  // everywhere. Adding or moving a call changes every board built after it.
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
  // No record points here, so every board has something to drop. Tests that expect a smaller store
  // after a pack rely on it.
  store += "unreferenced tail\r";
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", store);

  std::vector<AreaRecord> areas;
  std::vector<std::string> names;
  int area_count = 2 + pick(4);
  // Runs once more than there are areas; the extra round writes ORPHAN.DIR. With at least two
  // areas, AREA0.DIR and ORPHAN.DIR exist for every seed, and other tests name them.
  for (int a = 0; a <= area_count; ++a) {
    std::string name = a == area_count ? "ORPHAN" : "AREA" + std::to_string(a);
    std::vector<FileEntry> entries;
    for (int r = pick(12); r >= 0; --r) {
      FileEntry e = board::MakeEntry("F" + std::to_string(a) + "_" + std::to_string(r) + ".ZIP",
                                     r * 100, "File");
      // Values other than zero, so that a pack which failed to carry these bytes over would show
      // in the byte comparison.
      e.reserved = {1, 2, 3, 4, 5};
      int kind = pick(6);
      if (kind == 0) {
        e.verbose_offset = -1;
      } else if (kind == 1) {
        // Both offsets lie outside the store, but with a length of 0 they must not count as
        // broken, or pack would refuse the board.
        e.verbose_offset = pick(2) ? -9 : 1 << 30;  // an empty text, anywhere
        e.verbose_length = 0;
      } else {
        auto [offset, length] = texts[static_cast<size_t>(pick(static_cast<int>(texts.size())))];
        if (kind == 2 && length > 4) {  // a part of another text
          // Leaves out two bytes at the front and one at the end. A text of 14 bytes at offset 100
          // becomes 11 bytes at 102, ending at 113 where the whole text ends at 114. Records can
          // thus share bytes without sharing a start.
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
    // The orphan stays out of the catalogue and of the returned names, so ListAll never shows it
    // and only Texts can tell whether its records survived.
    if (a < area_count) {
      areas.push_back({name, "Area " + name, "FILES\\"});
      names.push_back(name);
    }
  }
  std::filesystem::create_directories(dir + "/FILES");
  board::WriteFile(dir + "/DATA/FBASES.DAT", board::CatalogueBytes(areas));
  return names;
}

// Besides giving the listing to compare, this is the next command that the crash and recovery
// tests use to finish or discard a stopped pack.
RunResult ListAll(const std::string& dir, const std::vector<std::string>& areas) {
  std::vector<std::string> args = {"list", "/u", "/f"};
  args.insert(args.end(), areas.begin(), areas.end());
  return RunInProcess(args, dir);
}

// Throws if the file is missing, so a lost store fails the test instead of counting as size 0.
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
    // Nine bytes, of which the first four belong to nobody. KEPT.ZIP uses offset 4 and length 5
    // and so ends exactly at the end, which is still valid. PAST.ZIP would end at 18, and the last
    // record starts before the store.
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "gap\rKept\r");
    FileEntry kept = board::MakeEntry("KEPT.ZIP", 1);
    kept.verbose_offset = 4;
    kept.verbose_length = 5;
    FileEntry past = board::MakeEntry("PAST.ZIP", 1);
    past.verbose_offset = 8;
    past.verbose_length = 10;
    // The empty name is deliberate: such a record can only be reported by its number.
    FileEntry negative = board::MakeEntry("", 1);
    negative.verbose_offset = -2;
    negative.verbose_length = 3;
    board::WriteFile(dir_ / "DIRS/GAMES.DIR", board::DirectoryBytes({kept, past, negative}));
  }
  testkit::TempDir dir_;
};

// One broken record is enough to stop the whole pack, but all of them are reported first, in file
// order. The nameless one appears as record 2 because records are counted from 0. The hint about
// --drop-broken goes to standard error, apart from the report.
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
  // An area name is refused as well, although GAMES is in the catalogue: pack takes none.
  EXPECT_EQ(RunInProcess({"pack", "GAMES"}, dir_.path()).status, 64);
  EXPECT_EQ(Take(dir_.path()), before);
}

TEST_F(PackBrokenTest, DropBrokenClearsThoseTextsAndSaysHowMany) {
  RunResult run = RunInProcess({"pack", "--drop-broken"}, dir_.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("2 broken texts dropped\r\nVERBOSE.DAT packed: 9 bytes to 5 bytes\r\n"),
            std::string::npos)
      << run.output;
  // Only the gap of four bytes goes, 9 - 4 = 5, and the kept text moves from offset 4 to 0.
  EXPECT_EQ(board::ReadFile(dir_ / "DATA/VERBOSE.DAT"), "Kept\r");
  std::string bytes = board::ReadFile(dir_ / "DIRS/GAMES.DIR");
  for (int r = 0; r < 3; ++r) {
    FileEntry e = DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + r * 150));
    // A dropped text leaves the usual mark of a record without one, offset -1 and length 0, so a
    // later check finds nothing outside the store.
    EXPECT_EQ(e.verbose_offset, r == 0 ? 0 : -1);
    EXPECT_EQ(e.verbose_length, r == 0 ? 5 : 0);
  }
  EXPECT_EQ(RunInProcess({"check"}, dir_.path()).output.find("outside"), std::string::npos);
}

// A pack stopped at every one of its disk operations, by a kill (nothing
// more reaches the disk) or by a failure (the run ends through its error
// path): a run that only reads shows every record's text as before and
// changes nothing, and the next run that writes finishes or drops what the
// pack left.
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
  ASSERT_GT(operations, 40);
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
    Snapshot left = Take(dir.path());
    RunResult next = ListAll(dir.path(), areas);
    ASSERT_EQ(next.status, 0) << next.errors;
    ASSERT_EQ(next.output, listed.output);
    ASSERT_EQ(Take(dir.path()), left);
    RunResult pack = RunInProcess({"pack"}, dir.path());
    ASSERT_EQ(pack.status, 0) << pack.output << pack.errors;
    ASSERT_EQ(Texts(dir.path()), texts);
    EXPECT_FALSE(std::filesystem::exists(dir / "DATA/QFX-REDO.JNL"));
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
  // The files it would change, changed in place: none made, none gone.
  EXPECT_NE(dry.errors.find("DATA\\VERBOSE.DAT"), std::string::npos) << dry.errors;
  EXPECT_NE(dry.errors.find("cut to"), std::string::npos) << dry.errors;
  EXPECT_EQ(dry.errors.find("created"), std::string::npos) << dry.errors;
  EXPECT_EQ(dry.errors.find("deleted"), std::string::npos) << dry.errors;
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
  // Created first because truncate does not create a file. It then sets the size to ten bytes
  // below 2^31 without writing data, and the description from the archive, longer than ten bytes,
  // no longer fits below that limit.
  board::WriteFile(dir / "DATA/VERBOSE.DAT", "");
  ASSERT_EQ(::truncate((dir / "DATA/VERBOSE.DAT").c_str(), (int64_t{1} << 31) - 10), 0);
  RunResult run = RunInProcess({"refresh", "GAMES"}, dir.path());
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.errors.find("past 2 GiB"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("qfx pack"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace qfx

namespace qfx {
namespace {

// Files are changed in place: each keeps its inode, mode, owner and links,
// and a board program that holds one open reads the packed bytes in it.
TEST(PackTest, FilesKeepTheirInodeModeOwnerAndLinks) {
  testkit::TempDir dir;
  WriteRandomBoard(dir.path(), 8);
  std::vector<std::string> texts = Texts(dir.path());
  dir.MakeDir("STORE");
  std::filesystem::rename(dir / "DATA/VERBOSE.DAT", dir / "STORE/VERBOSE.DAT");
  std::filesystem::create_symlink("../STORE/VERBOSE.DAT", dir / "DATA/VERBOSE.DAT");
  std::filesystem::create_hard_link(dir / "DIRS/AREA0.DIR", dir / "STORE/AREA0.BAK");
  ASSERT_EQ(::chmod((dir / "STORE/VERBOSE.DAT").c_str(), 0640), 0);
  ASSERT_EQ(::chmod((dir / "DIRS/AREA1.DIR").c_str(), 0660), 0);
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / "DIRS/AREA1.DIR").c_str(), 1234, 5678), 0);
  }
  auto stat_of = [&](const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat((dir / path).c_str(), &st), 0) << path;
    return st;
  };
  struct stat store_before = stat_of("DATA/VERBOSE.DAT");
  struct stat area_before = stat_of("DIRS/AREA1.DIR");
  int held = ::open((dir / "DIRS/AREA0.DIR").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);

  RunResult pack = RunInProcess({"pack"}, dir.path());
  ASSERT_EQ(pack.status, 0) << pack.errors;
  EXPECT_EQ(Texts(dir.path()), texts);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "DATA/VERBOSE.DAT"));
  struct stat store_after = stat_of("DATA/VERBOSE.DAT");
  struct stat area_after = stat_of("DIRS/AREA1.DIR");
  EXPECT_EQ(store_after.st_ino, store_before.st_ino);
  EXPECT_EQ(store_after.st_mode & 07777, 0640u);
  EXPECT_LT(store_after.st_size, store_before.st_size);
  EXPECT_EQ(area_after.st_ino, area_before.st_ino);
  EXPECT_EQ(area_after.st_mode & 07777, 0660u);
  EXPECT_EQ(area_after.st_uid, area_before.st_uid);
  EXPECT_EQ(area_after.st_gid, area_before.st_gid);
  std::string through_held(static_cast<size_t>(stat_of("DIRS/AREA0.DIR").st_size), '\0');
  EXPECT_EQ(::pread(held, through_held.data(), through_held.size(), 0),
            static_cast<ssize_t>(through_held.size()));
  ::close(held);
  EXPECT_EQ(through_held, board::ReadFile(dir / "DIRS/AREA0.DIR"));
  EXPECT_EQ(board::ReadFile(dir / "STORE/AREA0.BAK"), through_held);
}

TEST(PackTest, AReadOnlyBoardFileStopsItBeforeAnyChange) {
  // QF.DAT too: the board lock taken exclusive needs it open for writing.
  for (const char* file : {"DATA/VERBOSE.DAT", "DIRS/ORPHAN.DIR", "QF.DAT"}) {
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

// With no records left, every text looks unused and packing would empty the store. Pack must
// therefore take this as an error, with status 2, and leave VERBOSE.DAT alone.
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

namespace qfx {
namespace {

// The ordinal of the nth operation of kind `op` on a path holding `part`
// in a pack of a copy of the board in `dir`.
int64_t OrdinalInPack(const std::string& dir, DiskOp op, const std::string& part, int nth = 1) {
  testkit::TempDir probe;
  probe.CopyFrom(dir);
  RealDisk real;
  FaultyDisk disk(real);
  EXPECT_EQ(RunInProcess({"pack"}, probe.path(), disk).status, 0);
  int seen = 0;
  for (size_t i = 0; i < disk.log().size(); ++i) {
    const DiskEvent& event = disk.log()[i];
    if (event.op == op && event.path.find(part) != std::string::npos && ++seen == nth)
      return static_cast<int64_t>(i) + 1;
  }
  ADD_FAILURE() << "no such operation in\n" << disk.LogText();
  return 0;
}

// A pack stopped where it had made its journal whole and written part of
// its changes: the first record of AREA1 has its new place, its text not yet.
void KillPackMidway(const std::string& dir) {
  int64_t at = OrdinalInPack(dir, DiskOp::kWrite, "AREA1.DIR");
  RealDisk real;
  FaultyDisk disk(real);
  disk.StopAt(at + 1);
  RunInProcess({"pack"}, dir, disk);
  ASSERT_TRUE(std::filesystem::exists(dir + "/DATA/QFX-REDO.JNL"));
}

// What the commands that only read show of a board (list aside: it opens
// the board's files for writing, as the board's own tools do).
std::vector<RunResult> Readings(const std::string& dir, const std::vector<std::string>& areas) {
  std::vector<std::string> export_args = {"export", "--format=json"};
  export_args.insert(export_args.end(), areas.begin(), areas.end());
  std::vector<RunResult> readings = {RunInProcess({"check"}, dir), RunInProcess({"areas"}, dir),
                                     RunInProcess(export_args, dir)};
  // The export's own time is no part of the board.
  std::string& json = readings.back().output;
  size_t at = json.find("\"exported\"");
  if (at != std::string::npos) json.erase(at, json.find(',', at) - at);
  return readings;
}

// A journal a killed pack left: runs that only read (check, areas, export,
// list, a dry run) read the board as the journal leaves it and touch
// nothing, check and export even where they may write nothing; the next
// run that writes finishes it, and then the same runs read the same.
TEST(PackRecoveryTest, ReadersReadThroughALeftJournalAndTheNextWriterFinishesIt) {
  testkit::TempDir dir;
  std::vector<std::string> areas = WriteRandomBoard(dir.path(), 11);
  std::vector<std::string> texts = Texts(dir.path());
  RunResult listed = ListAll(dir.path(), areas);
  KillPackMidway(dir.path());
  Snapshot left = Take(dir.path());
  EXPECT_NE(Texts(dir.path()), texts);  // as the kill left the files

  RunResult list = ListAll(dir.path(), areas);
  EXPECT_EQ(list.status, 0) << list.errors;
  EXPECT_EQ(list.output, listed.output);
  EXPECT_NE(list.errors.find("QFX-REDO.JNL"), std::string::npos) << list.errors;
  std::vector<std::string> dry_list = {"-n", "list", "/u", "/f"};
  dry_list.insert(dry_list.end(), areas.begin(), areas.end());
  RunResult dry = RunInProcess(dry_list, dir.path());
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.output, listed.output);
  EXPECT_EQ(dry.errors.find("created"), std::string::npos) << dry.errors;
  EXPECT_NE(dry.errors.find("no board file would have changed"), std::string::npos) << dry.errors;
  RunResult dry_pack = RunInProcess({"-n", "pack"}, dir.path());
  EXPECT_EQ(dry_pack.status, 0) << dry_pack.errors;
  EXPECT_EQ(dry_pack.output.find("VERBOSE.DAT packed"), 0u) << dry_pack.output;
  // As a web server's user reads the board: no write permission at all.
  for (const auto& [name, bytes] : left) ::chmod((dir / name).c_str(), 0444);
  std::vector<RunResult> read_through = Readings(dir.path(), areas);
  for (const RunResult& reading : read_through) {
    EXPECT_LE(reading.status, 1) << reading.output << reading.errors;
    EXPECT_NE(reading.errors.find("QFX-REDO.JNL"), std::string::npos) << reading.errors;
  }
  for (const auto& [name, bytes] : left) ::chmod((dir / name).c_str(), 0644);
  EXPECT_EQ(Take(dir.path()), left);

  RunResult flag = RunInProcess({"flag", "+F", "ORPHAN", "/q"}, dir.path());
  EXPECT_EQ(flag.status, 0) << flag.errors;
  EXPECT_NE(flag.errors.find("finished"), std::string::npos) << flag.errors;
  EXPECT_FALSE(std::filesystem::exists(dir / "DATA/QFX-REDO.JNL"));
  EXPECT_EQ(Texts(dir.path()), texts);
  EXPECT_EQ(ListAll(dir.path(), areas).output, listed.output);
  std::vector<RunResult> finished = Readings(dir.path(), areas);
  for (size_t i = 0; i < finished.size(); ++i) {
    EXPECT_EQ(finished[i].output, read_through[i].output) << i;
    EXPECT_EQ(finished[i].status, read_through[i].status) << i;
  }
}

// The board appends texts and records while qfx works, and between a kill
// and the next run: none of them is lost, and the store is never cut below
// them; every later run goes on without a complaint.
TEST(PackRecoveryTest, WhatTheBoardAppendsAfterTheKillIsKept) {
  for (bool finished_first : {false, true}) {
    SCOPED_TRACE(finished_first ? "killed before the journal was removed" : "killed midway");
    testkit::TempDir dir;
    std::vector<std::string> areas = WriteRandomBoard(dir.path(), 12);
    std::vector<std::string> texts = Texts(dir.path());
    int64_t size = SizeOf(dir / "DATA/VERBOSE.DAT");
    if (finished_first) {
      RealDisk real;
      FaultyDisk disk(real);
      disk.StopAt(OrdinalInPack(dir.path(), DiskOp::kRemove, "QFX-REDO.JNL"));
      RunInProcess({"pack"}, dir.path(), disk);
    } else {
      KillPackMidway(dir.path());
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "DATA/QFX-REDO.JNL"));
    // As the board adds an upload: its text at the store's end, a record
    // pointing to it at the end of an area's directory file.
    std::string store = board::ReadFile(dir / "DATA/VERBOSE.DAT");
    FileEntry upload = board::MakeEntry("UPLOAD.ZIP", 10);
    upload.verbose_offset = static_cast<int32_t>(store.size());
    upload.verbose_length = 14;
    board::WriteFile(dir / "DATA/VERBOSE.DAT", store + "A new upload\r\r");
    board::WriteFile(dir / "DIRS/AREA0.DIR",
                     board::ReadFile(dir / "DIRS/AREA0.DIR") + board::EntryBytes(upload));
    texts.push_back("AREA0.DIR UPLOAD.ZIP A new upload\r\r");
    std::sort(texts.begin(), texts.end());

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list", "AREA0"}, {"check"}, {"flag", "AREA1"}, {"check"}, {"list", "AREA0"}}) {
      RunResult run = RunInProcess(args, dir.path());
      EXPECT_LE(run.status, 1) << args[0] << run.output << run.errors;
      EXPECT_EQ(run.output.find("Runtime error"), std::string::npos) << run.output;
    }
    EXPECT_EQ(Texts(dir.path()), texts);
    EXPECT_FALSE(std::filesystem::exists(dir / "DATA/QFX-REDO.JNL"));
    if (!finished_first) {
      EXPECT_EQ(SizeOf(dir / "DATA/VERBOSE.DAT"), size + 14);
    }
    ASSERT_EQ(RunInProcess({"pack"}, dir.path()).status, 0);
    EXPECT_EQ(Texts(dir.path()), texts);
  }
}

// A journal never marked whole changed nothing: a reader leaves it, the
// next writer drops it and the board is as before.
TEST(PackRecoveryTest, AJournalNeverMarkedWholeIsDropped) {
  testkit::TempDir dir;
  std::vector<std::string> areas = WriteRandomBoard(dir.path(), 13);
  RealDisk real;
  FaultyDisk disk(real);
  disk.StopAt(OrdinalInPack(dir.path(), DiskOp::kSync, "QFX-REDO.JNL"));
  RunInProcess({"pack"}, dir.path(), disk);
  ASSERT_TRUE(std::filesystem::exists(dir / "DATA/QFX-REDO.JNL"));
  Snapshot left = Take(dir.path());
  RunResult list = ListAll(dir.path(), areas);
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(Take(dir.path()), left);
  RunResult flag = RunInProcess({"flag", "AREA0", "/q"}, dir.path());
  EXPECT_EQ(flag.status, 0) << flag.errors;
  EXPECT_NE(flag.errors.find("removed"), std::string::npos) << flag.errors;
  left.erase("DATA/QFX-REDO.JNL");
  EXPECT_EQ(Take(dir.path()), left);
}

// A journal written by someone else, in every shape that could reach past
// the board's files: every run refuses it with 13, saying why, and no
// file, on the board or off it, is touched.
TEST(ForgedJournalTest, EveryRunRefusesItAndTouchesNoFile) {
  auto journal_of = [](const std::string& name) {
    // A whole journal of one record change in the named file, as made by
    // a pack of a board that has it.
    testkit::TempDir dir;
    WriteRandomBoard(dir.path(), 14);
    int64_t at = OrdinalInPack(dir.path(), DiskOp::kWrite, "VERBOSE.DAT");
    RealDisk real;
    FaultyDisk disk(real);
    disk.StopAt(at);
    RunInProcess({"pack"}, dir.path(), disk);
    std::string journal = board::ReadFile(dir / "DATA/QFX-REDO.JNL");
    // Rename the first directory file it names, and fix its SHA-256.
    size_t named = journal.find(".DIR");
    EXPECT_NE(named, std::string::npos);
    size_t select = journal.rfind(std::string("\x01\x02", 2), named);
    size_t length = static_cast<unsigned char>(journal[select + 2]);
    journal.replace(select + 2, 1 + length, std::string(1, static_cast<char>(name.size())) + name);
    size_t body = journal.size() - 45 - 16;
    for (int i = 0; i < 8; ++i)
      journal[journal.size() - 45 + 5 + i] = static_cast<char>(body >> (8 * i));
    journal[9] = 0;
    Sha256 hash;
    hash.Update(journal.data(), journal.size() - 32);
    Sha256::Digest digest = hash.Finish();
    journal.replace(journal.size() - 32, 32, reinterpret_cast<const char*>(digest.data()), 32);
    journal[9] = 1;
    return journal;
  };
  testkit::TempDir outside;
  board::WriteFile(outside / "VICTIM.DIR", board::ReadFile(QFX_TEST_DATA "/DESC.ARC"));
  const std::vector<std::string> names = {outside / "VICTIM.DIR",
                                          "..\\..\\VICTIM.DIR",
                                          "../VICTIM.DIR",
                                          "C:\\VICTIM.DIR",
                                          "..",
                                          "QF.DAT",
                                          "VERBOSE.DAT"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    testkit::TempDir dir;
    std::vector<std::string> areas = WriteRandomBoard(dir.path(), 14);
    board::WriteFile(dir / "DATA/QFX-REDO.JNL", journal_of(name));
    Snapshot before = Take(dir.path());
    Snapshot victim = Take(outside.path());
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"list", "AREA0"},
                                               {"check"},
                                               {"export", "--format=json"},
                                               {"flag", "AREA0"},
                                               {"pack"},
                                               {"-n", "add"}}) {
      RunResult run = RunInProcess(args, dir.path());
      EXPECT_EQ(run.status, 13) << args[0] << run.output << run.errors;
      EXPECT_NE(run.errors.find("no journal this qfx carries out"), std::string::npos)
          << run.errors;
    }
    EXPECT_EQ(Take(dir.path()), before);
    EXPECT_EQ(Take(outside.path()), victim);
  }
}

// A link in the journal's place leads no run to the file it names: a
// run that writes ends with 5 and writes nothing anywhere.
TEST(ForgedJournalTest, ALinkInItsPlaceIsNeverFollowedToWrite) {
  testkit::TempDir dir;
  std::vector<std::string> areas = WriteRandomBoard(dir.path(), 14);
  KillPackMidway(dir.path());
  testkit::TempDir outside;
  std::filesystem::rename(dir / "DATA/QFX-REDO.JNL", outside / "JOURNAL");
  std::filesystem::create_symlink(outside / "JOURNAL", dir / "DATA/QFX-REDO.JNL");
  Snapshot before = Take(dir.path());
  Snapshot victim = Take(outside.path());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"flag", "AREA0", "/q"}, {"pack"}}) {
    RunResult run = RunInProcess(args, dir.path());
    EXPECT_EQ(run.status, 5) << args[0] << run.errors;
    EXPECT_NE(run.errors.find("symbolic links"), std::string::npos) << run.errors;
  }
  EXPECT_EQ(Take(dir.path()), before);
  EXPECT_EQ(Take(outside.path()), victim);
}

}  // namespace
}  // namespace qfx

namespace qfx {
namespace {

// Directory files two names of which differ only in case, or that are one
// file under two names: each file's texts kept, none waited on twice.
TEST(PackDirFilesTest, CaseTwinsAndLinkedFilesKeepEveryText) {
  testkit::TempDir dir;
  WriteRandomBoard(dir.path(), 15);
  board::WriteFile(dir / "DIRS/area0.dir", board::ReadFile(dir / "DIRS/AREA1.DIR"));
  std::filesystem::create_symlink("AREA1.DIR", dir / "DIRS/LINK.DIR");
  std::filesystem::create_hard_link(dir / "DIRS/AREA2.DIR", dir / "DIRS/HARD.DIR");
  std::vector<std::string> texts = Texts(dir.path());
  // A wait on its own lock would run out and end the pack with 5.
  RealDisk impatient(EnvironmentDriveMap(), "", 1);
  RunResult pack = RunInProcess({"pack"}, dir.path(), impatient);
  ASSERT_EQ(pack.status, 0) << pack.output << pack.errors;
  EXPECT_EQ(Texts(dir.path()), texts);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "DIRS/LINK.DIR"));
  EXPECT_EQ(std::filesystem::hard_link_count(dir / "DIRS/HARD.DIR"), 2u);
  // Nothing is left to pack.
  std::string size = std::to_string(SizeOf(dir / "DATA/VERBOSE.DAT"));
  EXPECT_EQ(RunInProcess({"pack"}, dir.path()).output,
            "VERBOSE.DAT packed: " + size + " bytes to " + size + " bytes\r\n");
}

// A disk that cannot read one directory file's entry.
class UnreadableEntryDisk : public testkit::ForwardingDisk {
 public:
  using ForwardingDisk::ForwardingDisk;
  int ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) override {
    int error = inner_.ListEntries(dir_path, entries);
    for (ListedEntry& entry : *entries) {
      if (entry.name != "AREA1.DIR") continue;
      entry.kind = ListedEntry::Kind::kUnreadable;
      entry.error = kReadFault;
      entry.reason = "Input/output error";
    }
    return error;
  }
};

// A directory file the pack cannot read, or cannot name in its journal,
// would lose the texts its records point to: the pack stops before any
// change, saying which and why. A directory with such a name is no file.
TEST(PackDirFilesTest, OneItCannotReadOrNameStopsItBeforeAnyChange) {
  struct Case {
    const char* what;
    std::function<void(const testkit::TempDir&)> plant;
    int status;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"a dangling link",
       [](const testkit::TempDir& dir) {
         std::filesystem::create_symlink("/nonexistent/GAMES.DIR", dir / "DIRS/GAMES.DIR");
       },
       2, "DIRS\\GAMES.DIR cannot be read (No such file or directory)"},
      {"a name past 8.3",
       [](const testkit::TempDir& dir) {
         board::WriteFile(dir / "DIRS/LONGNAMEAREA.DIR", board::ReadFile(dir / "DIRS/AREA0.DIR"));
       },
       5, "no plain DOS name"},
      {"a pipe",
       [](const testkit::TempDir& dir) { ::mkfifo((dir / "DIRS/PIPE.DIR").c_str(), 0600); }, 5,
       "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    WriteRandomBoard(dir.path(), 16);
    c.plant(dir);
    Snapshot before = Take(dir.path());
    RunResult pack = RunInProcess({"pack"}, dir.path());
    EXPECT_EQ(pack.status, c.status) << pack.output;
    EXPECT_NE(pack.errors.find(c.said), std::string::npos) << pack.errors;
    EXPECT_NE(pack.errors.find("nothing was packed"), std::string::npos) << pack.errors;
    EXPECT_EQ(Take(dir.path()), before);
  }
  testkit::TempDir dir;
  WriteRandomBoard(dir.path(), 16);
  Snapshot before = Take(dir.path());
  RealDisk real;
  UnreadableEntryDisk disk(real);
  RunResult pack = RunInProcess({"pack"}, dir.path(), disk);
  EXPECT_EQ(pack.status, 100);
  EXPECT_NE(pack.errors.find("AREA1.DIR cannot be read (Input/output error)"), std::string::npos)
      << pack.errors;
  EXPECT_EQ(Take(dir.path()), before);
  dir.MakeDir("DIRS/OLD.DIR");
  EXPECT_EQ(RunInProcess({"pack"}, dir.path()).status, 0);
}

}  // namespace
}  // namespace qfx
