// The built binary's add command on the sample board: console bytes, the
// records it writes and the announcement, dated by the system clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "store/day_number.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/entry_values.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::kBanner;
using testkit::RunBinary;
using testkit::TempDir;

using testkit::kRule;

// struct tm counts months from 0 and years from 1900, while CivilDate holds the calendar numbers
// in the order month, day, year: tm_mon 2 and tm_year 94 become 3 and 1994.
CivilDate LocalToday() {
  time_t now = std::time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  return {tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900};
}

bool SameDay(CivilDate a, CivilDate b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Noon, local time, on 1 March 1994.
void StampMarch1994(const std::string& path) {
  struct tm tm {};
  tm.tm_year = 94;
  tm.tm_mon = 2;
  tm.tm_mday = 1;
  tm.tm_hour = 12;
  // A negative value makes mktime work out whether summer time applies. The zero left by the
  // initializer would state that it does not, and shift noon by an hour in a zone where it does.
  tm.tm_isdst = -1;
  time_t t = std::mktime(&tm);
  // utimensat takes the access time first and the modification time second; both get the same
  // second.
  struct timespec times[2] = {{t, 0}, {t, 0}};
  // A failed ASSERT returns from this helper alone, so the calling test is marked as failed but
  // runs on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// An upload of `size` bytes (sparse) stamped on 1 March 1994.
void Upload(const std::string& path, uintmax_t size) {
  board::WriteFile(path, "");
  std::filesystem::resize_file(path, size);
  // Stamping has to come last, since creating and resizing the file both set its modification time
  // to now.
  StampMarch1994(path);
}

// Runs `args` on a fresh sample board prepared by `prepare`, again if the
// date changed during the run, and gives the date the run saw.
template <typename Prepare>
BinaryResult RunDated(const TempDir& dir, const std::vector<std::string>& args, Prepare prepare,
                      CivilDate* today) {
  // At most two runs: attempt 0 is kept if the date held still, attempt 1 whatever the date did.
  for (int attempt = 0;; ++attempt) {
    // The earlier attempt has already changed the board, so each one writes the sample files
    // again. prepare follows because it reads those files and adds uploads to them.
    board::WriteSampleBoard(dir.path());
    prepare();
    CivilDate before = LocalToday();
    BinaryResult result = RunBinary(args, dir.path());
    CivilDate after = LocalToday();
    // Equal dates on both sides mean the run saw that one day, so a test can build its expected
    // text from it. A run from 23:59:59 to 00:00:01 fails this and is repeated.
    if (SameDay(before, after) || attempt == 1) {
      *today = after;
      return result;
    }
  }
}

TEST(AddBinaryTest, ImportsAnUploadAndAnnouncesIt) {
  TempDir dir;
  std::string old_games;
  CivilDate today;
  // The area is typed in lower case and must still find GAMES. The underscore in /nJane_Doe must
  // come out as a space in the uploader's name.
  BinaryResult run = RunDated(
      dir, {"add", "games", "/a", "/#7", "/nJane_Doe"},
      [&] {
        // Read inside prepare, so that it holds the directory file as this attempt's run finds it.
        old_games = board::ReadFile(dir / "DIRS/GAMES.DIR");
        Upload(dir / "FILES/GAMES/QUAKE.TXT", 1048575);
        // The list has the name in lower case and the disk in upper case; the two must match, and
        // the record takes QUAKE.TXT.
        board::WriteFile(dir / "FILES/GAMES/FILES.BBS", "quake.txt     Quake level list\r\n");
      },
      &today);

  std::string added = DateText(today.month, today.day, today.year);
  // The end date is the last day of the fifth year after the run: a run on any day of 2030 expects
  // 31 December 2035.
  std::string end = DateText(12, 31, today.year + 5);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            kBanner +
                "GAMES FILES\\GAMES\\ - \r\n"
                "\r\n"
                "QUAKE.TXT        1048575 bytes   511 pts  0 dl'ed  03-01-1994  Val Hat \r\n"
                "    User #7, Jane Doe on " +
                added + "/" + end +
                "\r\n"
                "    Quake level list\r\n"
                "\r\n"
                "1 Files added, deleting FILES.BBS\r\n");

  // The expected record is compared as encoded bytes, so a field not set here must come out of the
  // run with FileEntry's default value.
  FileEntry quake;
  quake.name = "QUAKE.TXT";
  quake.flags.Add(Flag::kValidated);
  quake.flags.Add(Flag::kHatched);
  quake.description = "Quake level list";
  quake.size = 1048575;
  // -1 stands for no long description; the ZIP test below expects a real offset here.
  quake.verbose_offset = -1;
  quake.points = 511;
  quake.end_day = DayFromDate(12, 31, today.year + 5);
  quake.added_day = DayFromDate(today.month, today.day, today.year);
  quake.uploader_number = 7;
  quake.uploader_name = "Jane Doe";
  quake.file_day = DayFromDate(3, 1, 1994);
  // Old bytes plus one record: the new entry goes at the end and the earlier ones stay unchanged
  // to the byte.
  EXPECT_EQ(board::ReadFile(dir / "DIRS/GAMES.DIR"), old_games + board::EntryBytes(quake));
  EXPECT_FALSE(board::FileExists(dir / "FILES/GAMES/FILES.BBS"));
  EXPECT_EQ(board::ReadFile(dir / "QFX-ANNOUNCE.TXT"),
            "QFX v0.42 processed these file(s).\r\n"
            "\r\n"
            "Games and Amusements has NEW file(s).\r\n" +
                kRule + "\r\n\r\nQUAKE.TXT        1048575 bytes   " + added +
                "\r\nQuake level list\r\n\r\n" + kRule + "\r\n\r\n");
}

TEST(AddBinaryTest, TakesTheLongDescriptionFromTheZip) {
  TempDir dir;
  std::string verbose_before;
  std::string old_utils;
  std::string zip = archive::ZipWithDiz("Quake maps\r\nfor the shareware\r\n");
  CivilDate today;
  // No /# or /n is given here, so the uploader is expected to be user 1, Sysop.
  BinaryResult run = RunDated(
      dir, {"add", "UTILS"},
      [&] {
        verbose_before = board::ReadFile(dir / "DATA/VERBOSE.DAT");
        old_utils = board::ReadFile(dir / "DIRS/UTILS.DIR");
        board::WriteFile(dir / "FILES/UTILS/maps.zip", zip);
        StampMarch1994(dir / "FILES/UTILS/maps.zip");
        board::WriteFile(dir / "FILES/UTILS/FILES.BBS", "MAPS.ZIP      Maps\r\n");
      },
      &today);

  std::string added = DateText(today.month, today.day, today.year);
  std::string end = DateText(12, 31, today.year + 5);
  // The archive's length is taken from the built bytes, and the padding below follows from it. A
  // size of 150 would need 8 spaces to fill the name column and 5 more before its 3 digits, 13 in
  // all.
  std::string size = std::to_string(zip.size());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The name in 16 columns, the size right-aligned in 8.
  EXPECT_EQ(run.out,
            kBanner + "UTILS FILES\\UTILS\\ - \r\n\r\nMAPS.ZIP" +
                std::string(8 + 8 - size.size(), ' ') + size +
                " bytes     0 pts  0 dl'ed  03-01-1994  Val Hat \r\n    User #1, Sysop on " +
                added + "/" + end +
                "\r\n"
                "    Maps\r\n"
                "    Quake maps\r\n"
                "    for the shareware\r\n"
                "\r\n"
                "1 Files added, deleting FILES.BBS\r\n");
  // The text is appended to VERBOSE.DAT with each CR LF of the archive's description cut to a
  // single CR.
  EXPECT_EQ(board::ReadFile(dir / "DATA/VERBOSE.DAT"),
            verbose_before + "Quake maps\rfor the shareware\r");
  std::string stored = board::ReadFile(dir / "DIRS/UTILS.DIR");
  // This must be an ASSERT: the decoding below reads a whole record after the old bytes, and would
  // run past the end of a shorter file.
  ASSERT_EQ(stored.size(), old_utils.size() + FileEntry::kSize);
  EXPECT_EQ(stored.substr(0, old_utils.size()), old_utils);
  FileEntry maps =
      DecodeFileEntry(reinterpret_cast<const uint8_t*>(stored.data() + old_utils.size()));
  EXPECT_EQ(maps.name, "MAPS.ZIP");
  // The offset is the length VERBOSE.DAT had before the run, which is where the appended text
  // starts.
  EXPECT_EQ(maps.verbose_offset, static_cast<int32_t>(verbose_before.size()));
  // 10 characters and a CR, then 17 and a CR: 11 + 18 = 29.
  EXPECT_EQ(maps.verbose_length, 29);
  EXPECT_FALSE(board::FileExists(dir / "FILES/UTILS/FILES.BBS"));
}

// A list without a write permission bit is read-only, as on DOS: it is not
// rewritten to the lines kept. The records it gave stay; the run ends with
// 5 after the count line, and the list is left whole, as it was.
TEST(AddBinaryTest, AReadOnlyListThatKeepsLinesIsLeftWhole) {
  // One line can be imported and one cannot, so the list would have to be rewritten to keep just
  // the second.
  const std::string list = "HELLO.TXT     A first upload\r\nGONE.ZIP      Never arrived\r\n";
  for (bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "run");
    TempDir dir;
    board::WriteSampleBoard(dir.path());
    const std::string list_path = dir / "FILES/UTILS/FILES.BBS";
    board::WriteFile(dir / "FILES/UTILS/HELLO.TXT", "hello\r\n");
    board::WriteFile(list_path, list);
    ASSERT_EQ(::chmod(list_path.c_str(), 0444), 0);
    // Taken after the chmod, so the mode compared at the end is the read-only one.
    struct stat before;
    ASSERT_EQ(::stat(list_path.c_str(), &before), 0);
    const std::string old_utils = board::ReadFile(dir / "DIRS/UTILS.DIR");

    std::vector<std::string> args = {"add", "UTILS", "/q"};
    // The option goes ahead of the command word, giving -n add UTILS /q.
    if (dry_run) args.insert(args.begin(), "-n");
    BinaryResult run = RunBinary(args, dir.path());

    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.out, kBanner +
                           "UTILS FILES\\UTILS\\ - \r\n"
                           "\r\n"
                           "1 Files added, FILES.BBS kept: 1 lines not imported\r\n"
                           "Runtime error 005 at open FILES\\UTILS\\FILES.BBS.\r\n");
    const std::string host_list = testkit::RealPath(dir.path()) + "/FILES/UTILS/FILES.BBS";
    // Just the first line of the error output is compared here; the message about the list is
    // searched for separately.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "qfx: warning: FILES\\UTILS\\FILES.BBS line 2: GONE.ZIP not imported: no such "
              "file in the area");
    EXPECT_NE(run.err.find("qfx: open FILES\\UTILS\\FILES.BBS (" + host_list +
                           "): read-only (no write permission bit); the list was left whole, the "
                           "lines imported still in it\n"),
              std::string::npos)
        << run.err;
    struct stat after;
    ASSERT_EQ(::stat(list_path.c_str(), &after), 0);
    EXPECT_EQ(board::ReadFile(list_path), list);
    // The same inode shows that the list was not replaced by a new file with equal contents, which
    // comparing the bytes alone would miss.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    std::string utils = board::ReadFile(dir / "DIRS/UTILS.DIR");
    // Both modes print the same count of 1 added, but the dry run must leave the directory file at
    // its old length.
    EXPECT_EQ(utils.size(), old_utils.size() + (dry_run ? 0 : FileEntry::kSize));
  }
}

TEST(AddBinaryTest, MissingConfigurationEndsWithStatus1) {
  TempDir dir;
  board::WriteSampleBoard(dir.path());

  // With no area on the command line, the run needs QFX-ADD.CFG to name them.
  BinaryResult run = RunBinary({"add", "/q"}, dir.path());

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kBanner + "Error, could not find QFX-ADD.CFG\r\n");
  EXPECT_EQ(run.err, "qfx: QFX-ADD.CFG (" + testkit::RealPath(dir.path()) +
                         "/QFX-ADD.CFG): no such file; name the areas on the command line\n");
  // The announcement holds its heading line even though the run stopped before any area.
  EXPECT_EQ(board::ReadFile(dir / "QFX-ANNOUNCE.TXT"), "QFX v0.42 processed these file(s).\r\n");
}

// The sample board's uploads through a check of the sysop's: the one it
// rejects goes to the quarantine and out of FILES.BBS, the others become
// records, and the file that never arrived keeps its line.
TEST(AddBinaryTest, ACheckCommandSendsRejectsToTheQuarantine) {
  TempDir dir;
  board::WriteSampleBoard(dir.path());
  board::WriteSampleUploads(dir.path());
  std::string check = dir / "check";
  // The script gets the upload's path as its first argument. QUAKE.ZIP prints a word and exits
  // with 1; any other name matches no case, so the script ends with 0 and the file passes.
  board::WriteFile(check, "#!/bin/sh\ncase \"$1\" in */QUAKE.ZIP) echo infected; exit 1;; esac\n");
  ::chmod(check.c_str(), 0755);
  size_t games_before = board::ReadFile(dir / "DIRS/GAMES.DIR").size();

  BinaryResult run = RunBinary(
      {"--check-command=" + check, "--quarantine=held", "add", "GAMES", "/q"}, dir.path());

  // A rejected upload does not count as a failure of the run.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kBanner +
                         "GAMES FILES\\GAMES\\ - \r\n\r\n4 Files added, FILES.BBS kept: 1 lines "
                         "not imported\r\n");
  // Four records for the uploads that passed, none for QUAKE.ZIP.
  EXPECT_EQ(board::ReadFile(dir / "DIRS/GAMES.DIR").size(), games_before + 4 * FileEntry::kSize);
  EXPECT_TRUE(board::FileExists(dir / "held/QUAKE.ZIP"));
  // The reject is moved, not copied: it must be gone from the area.
  EXPECT_FALSE(board::FileExists(dir / "FILES/GAMES/QUAKE.ZIP"));
  // The reason file sits beside the held upload, and its line ends with what the script printed.
  // The search starts at " area", so whatever comes before that on the line is left unchecked.
  std::string reason = board::ReadFile(dir / "held/QUAKE.ZIP.reason");
  EXPECT_NE(reason.find(
                " area GAMES, FILES\\GAMES\\QUAKE.ZIP: rejected by the check command: infected\n"),
            std::string::npos)
      << reason;
  // This is the 1 line the console counted as not imported; the reject's line is not part of that
  // count.
  EXPECT_EQ(board::ReadFile(dir / "FILES/GAMES/FILES.BBS"),
            "MISSING.ZIP   Listed but never uploaded\r\n");
}

}  // namespace
}  // namespace qfx
