// refresh and flag through the built binary: console bytes, exit status,
// the records on disk, TZ and drive variables taken from the environment.
#include <gtest/gtest.h>

#include "store/day_number.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/record_checks.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::kBanner;
using testkit::RunBinary;
using testkit::SameRecords;
using testkit::SmallBoard;
using testkit::UtcTime;

const std::string kRule = std::string(70, '-');

// The 57 downloads are there to be lost: refresh must set them to 0, while flag must leave them
// alone.
FileEntry Doom() {
  FileEntry e = board::MakeEntry("DOOM12.ZIP", 2109342, "Doom shareware");
  e.downloads = 57;
  return e;
}

FileEntry Tetris() {
  FileEntry e = board::MakeEntry("TETRIS.ARJ", 48211, "Falling blocks");
  e.flags.Add(Flag::kFree);
  return e;
}

TEST(RefreshBinaryTest, RefreshesInTheLocalDateAndAnnounces) {
  // Only DOOM12.ZIP gets a file on disk below. TETRIS.ARJ has a record alone, which is the case
  // that refresh marks as offline.
  SmallBoard board;
  board.WriteDir("GAMES", {Doom(), Tetris()});
  // 23:30 UTC on 15 June is already 16 June in Japan.
  board.PutFile("GAMES", "DOOM12.ZIP", 5000, UtcTime(2001, 6, 15, 23, 30));
  // The offset in a POSIX TZ value counts westwards, so JST-9 is nine hours ahead of UTC: 23:30
  // becomes 08:30 of the next day, and the listing shows 06-16-2001.
  BinaryResult run =
      RunBinary({"refresh", "/a", "/d", "/H", "GAMES"}, board.dir.path(), {"TZ=JST-9"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The offline TETRIS.ARJ gets no listing of its own, yet its record counts as one of the 2
  // refreshed.
  EXPECT_EQ(run.out,
            kBanner +
                "GAMES FILES\\GAMES\\ - \r\n"
                "DOOM12.ZIP          5000 bytes     2 pts  0 dl'ed  06-16-2001  Val Hat \r\n"
                "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                "    Doom shareware\r\n"
                "\r\n"
                "2 Files refreshed\r\n");
  // Size, points and file day follow the file of 5000 bytes, the downloads start again at 0, and
  // /H adds the hatched flag. The description and uploader stay as they were.
  FileEntry doom = Doom();
  doom.size = 5000;
  doom.points = 2;
  doom.downloads = 0;
  doom.file_day = DayFromDate(6, 16, 2001);
  doom.flags.Add(Flag::kHatched);
  // Without a file nothing can be measured, so the record keeps its size and date and gains the
  // offline flag only.
  FileEntry tetris = Tetris();
  tetris.flags.Add(Flag::kOffline);
  EXPECT_TRUE(SameRecords(board.ReadDir("GAMES"), board::DirectoryBytes({doom, tetris})));
  // Both records are announced, the offline one too. The date shown is 03-22-1994, which the
  // console listing gives beside the uploader, and not the file's own date of 06-16-2001.
  EXPECT_EQ(board::ReadFile(board.dir / "QFX-ANNOUNCE.TXT"),
            "QFX v0.42 processed these file(s).\r\n"
            "\r\nGames and Amusements has been refreshed.\r\n" +
                kRule + "\r\n\r\n" +
                "DOOM12.ZIP          5000 bytes   03-22-1994\r\nDoom shareware\r\n\r\n"
                "TETRIS.ARJ         48211 bytes   03-22-1994\r\nFalling blocks\r\n\r\n" +
                kRule + "\r\n\r\n");
}

TEST(RefreshBinaryTest, AreaOnAMappedDrive) {
  SmallBoard board;
  board::WriteFile(board.dir / "DATA/FBASES.DAT",
                   board::CatalogueBytes({{"GAMES", "Games", "C:\\FILES\\GAMES\\"}}));
  board.WriteDir("GAMES", {Doom()});
  board.PutFile("GAMES", "DOOM12.ZIP", 5000, UtcTime(2001, 6, 15));
  BinaryResult run = RunBinary({"refresh", "/d", "/q", "GAMES"}, board.dir.path(),
                               {"TZ=UTC", "QFX_DRIVE_C=" + board.dir.path()});
  EXPECT_EQ(run.status, 0);
  // The console keeps the DOS path of the catalogue; the directory behind the drive does not
  // appear.
  EXPECT_EQ(run.out, kBanner + "GAMES C:\\FILES\\GAMES\\ - \r\n1 Files refreshed\r\n");
  FileEntry doom = Doom();
  doom.size = 5000;
  doom.points = 2;
  doom.downloads = 0;
  doom.file_day = DayFromDate(6, 15, 2001);
  EXPECT_TRUE(SameRecords(board.ReadDir("GAMES"), board::EntryBytes(doom)));

  // Without the drive variable the area cannot be reached: a setup
  // mistake, never a sign that its files are offline.
  board.WriteDir("GAMES", {Doom()});
  // The first run changed the record, so it was written afresh above; otherwise the last check
  // could not tell an untouched record from a refreshed one.
  run = RunBinary({"refresh", "/d", "/q", "GAMES"}, board.dir.path(), {"TZ=UTC"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, kBanner +
                         "GAMES C:\\FILES\\GAMES\\ - Runtime error 003 at find "
                         "C:\\FILES\\GAMES\\DOOM12.ZIP.\r\n");
  EXPECT_NE(run.err.find("set QFX_DRIVE_C"), std::string::npos) << run.err;
  // No offline flag and still 57 downloads: the run stopped before it wrote anything to the
  // record.
  EXPECT_TRUE(SameRecords(board.ReadDir("GAMES"), board::EntryBytes(Doom())));
}

TEST(RefreshBinaryTest, MissingDirectoryFileExitsWith2) {
  SmallBoard board;
  // The catalogue knows UTILS, but no WriteDir call made its directory file. The area header is
  // printed before the open fails, so the error ends up on the same line.
  BinaryResult run = RunBinary({"refresh", "/d", "UTILS"}, board.dir.path(), {"TZ=UTC"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out,
            kBanner + "UTILS FILES\\UTILS\\ - Runtime error 002 at open DIRS\\UTILS.DIR.\r\n");
  // Standard error adds the host's path to the DOS name. RealPath resolves any link in the
  // temporary directory's path, to match the path the binary reports.
  EXPECT_EQ(run.err, "qfx: open DIRS\\UTILS.DIR (" + testkit::RealPath(board.dir.path()) +
                         "/DIRS/UTILS.DIR): No such file or directory\n");
}

// Switches act on the areas that follow them and add up from left to right. GAMES is done with +F
// and -v; by UTILS, -F has replaced +F while -v still holds. An area that is not in the catalogue
// gives a warning and leaves the status at 0.
TEST(FlagBinaryTest, SetsAndClearsAcrossAreas) {
  SmallBoard board;
  board.WriteDir("GAMES", {Doom()});
  board.WriteDir("UTILS", {Tetris()});
  BinaryResult run =
      RunBinary({"flag", "+F", "-v", "games", "-F", "UTILS", "nosuch"}, board.dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "qfx: warning: no file area nosuch in the catalogue\n");
  // The area is found in any case and shown as the catalogue spells it, while the unknown name
  // comes back as typed. The points match whole kilobytes: 2109342 / 1024 gives 2059 and 48211 /
  // 1024 gives 47.
  EXPECT_EQ(run.out, kBanner +
                         "GAMES FILES\\GAMES\\ - \r\n"
                         "DOOM12.ZIP       2109342 bytes  2059 pts  57 dl'ed  03-01-1994  Free \r\n"
                         "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                         "    Doom shareware\r\n"
                         "\r\n"
                         "1 Files refreshed\r\n"
                         "UTILS FILES\\UTILS\\ - \r\n"
                         "TETRIS.ARJ         48211 bytes    47 pts  0 dl'ed  03-01-1994  \r\n"
                         "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                         "    Falling blocks\r\n"
                         "\r\n"
                         "1 Files refreshed\r\n"
                         "nosuch does not exist as a file area\r\n");
  // GAMES loses the validated flag that MakeEntry sets and gains the free flag, 0x20, so that bit
  // alone is left.
  FileEntry doom = Doom();
  doom.flags = FlagSet(0x20);
  // TETRIS.ARJ started as validated and free. Both are cleared, which shows that the -v given
  // before GAMES still counted for UTILS.
  FileEntry tetris = Tetris();
  tetris.flags = FlagSet(0x00);
  EXPECT_TRUE(SameRecords(board.ReadDir("GAMES"), board::EntryBytes(doom)));
  EXPECT_TRUE(SameRecords(board.ReadDir("UTILS"), board::EntryBytes(tetris)));
}

TEST(FlagBinaryTest, MissingDirectoryFileExitsWith2AfterTheHeader) {
  SmallBoard board;
  BinaryResult run = RunBinary({"flag", "+F", "GAMES"}, board.dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out,
            kBanner + "GAMES FILES\\GAMES\\ - Runtime error 002 at open DIRS\\GAMES.DIR.\r\n");
}

}  // namespace
}  // namespace qfx
