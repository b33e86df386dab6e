// The built binary, run as a user would: whole console outputs byte for
// byte, exit statuses, standard error and the drive variables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::kBanner;
using testkit::kUsage;
using testkit::RunBinary;
using testkit::TempDir;

// The sample board's areas as `list` shows them.
const std::string kGames =
    "\r\n"
    "==============================================================================\r\n"
    "File Area #0 Games and Amusements\r\n"
    "\r\n"
    "\r\n"
    "DOOM12.ZIP       2109342 bytes  2059 pts  57 dl'ed  03-01-1994  \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "    Doom shareware version 1.2\r\n"
    "    DOOM v1.2 shareware episode\r\n"
    "    The first nine levels\r\n"
    "    \r\n"
    "    Requires a 386\r\n"
    "\r\n"
    "TETRIS.ARJ         48211 bytes    47 pts  0 dl'ed  03-01-1994  \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "    Falling blocks\r\n"
    "\r\n"
    "OLDGAME.ARC          999 bytes     0 pts  1234 dl'ed  03-01-1994  \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "There are 4 Files in this area totalling 2228 Kilobytes.\r\n"
    "==============================================================================\r\n"
    "\r\n";

// The total adds up the bytes before dividing: 202574 + 150000000 = 150202574, and divided by 1024
// that is 146682 with the rest dropped. Rounding each file down first would give 197 + 146484 =
// 146681.
const std::string kUtils =
    "\r\n"
    "==============================================================================\r\n"
    "File Area #1 Disk and File Utilities\r\n"
    "\r\n"
    "\r\n"
    "PKZ204G.ZIP       202574 bytes   197 pts  0 dl'ed  03-01-1994  \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "    PKZIP archiver\r\n"
    "    PKZIP 2.04g - the archiver\r\n"
    "    Compress, list and test\r\n"
    "\r\n"
    "QEDIT.ZIP       150000000 bytes  4321 pts  0 dl'ed  03-01-1994  \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "    A big editor\r\n"
    "There are 2 Files in this area totalling 146682 Kilobytes.\r\n"
    "==============================================================================\r\n"
    "\r\n";

// An empty area has one blank line after its heading where the others have two, because a blank
// line goes before each record and none follows the last.
const std::string kTexts =
    "\r\n"
    "==============================================================================\r\n"
    "File Area #2 Text Files and Magazines\r\n"
    "\r\n"
    "There are 0 Files in this area totalling 0 Kilobytes.\r\n"
    "==============================================================================\r\n"
    "\r\n";

// The same with /u /f: the unvalidated record and the flag words.
const std::string kGamesAll =
    "\r\n"
    "==============================================================================\r\n"
    "File Area #0 Games and Amusements\r\n"
    "\r\n"
    "\r\n"
    "DOOM12.ZIP       2109342 bytes  2059 pts  57 dl'ed  03-01-1994  Val Hat \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "    Doom shareware version 1.2\r\n"
    "    DOOM v1.2 shareware episode\r\n"
    "    The first nine levels\r\n"
    "    \r\n"
    "    Requires a 386\r\n"
    "\r\n"
    "TETRIS.ARJ         48211 bytes    47 pts  0 dl'ed  03-01-1994  Val Free \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "    Falling blocks\r\n"
    "\r\n"
    "NEWGAME.LZH       123456 bytes   120 pts  0 dl'ed  03-01-1994  \r\n"
    "    User #42, Jane Q Uploader on 03-22-1994/12-31-1999\r\n"
    "    Awaiting the sysop\r\n"
    "\r\n"
    "OLDGAME.ARC          999 bytes     0 pts  1234 dl'ed  03-01-1994  Val Off \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "There are 4 Files in this area totalling 2228 Kilobytes.\r\n"
    "==============================================================================\r\n"
    "\r\n";

// Both records here are validated, so /u adds none and the text differs from kUtils only in the
// flag words. Each word is followed by a blank, the last one too, so the lines end in a blank
// before the line end.
const std::string kUtilsAll =
    "\r\n"
    "==============================================================================\r\n"
    "File Area #1 Disk and File Utilities\r\n"
    "\r\n"
    "\r\n"
    "PKZ204G.ZIP       202574 bytes   197 pts  0 dl'ed  03-01-1994  Val Res Pro \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "    PKZIP archiver\r\n"
    "    PKZIP 2.04g - the archiver\r\n"
    "    Compress, list and test\r\n"
    "\r\n"
    "QEDIT.ZIP       150000000 bytes  4321 pts  0 dl'ed  03-01-1994  Val \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "    A big editor\r\n"
    "There are 2 Files in this area totalling 146682 Kilobytes.\r\n"
    "==============================================================================\r\n"
    "\r\n";

class SampleBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { board::WriteSampleBoard(dir_.path()); }

  // The board is the current directory of the run, which is where QF.DAT and QFX-LIST.CFG are
  // looked for. Variables go in as NAME=value strings.
  BinaryResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return RunBinary(args, dir_.path(), env);
  }

  TempDir dir_;
};

TEST_F(SampleBoardTest, NoArguments) {
  TempDir empty;  // no QF.DAT needed
  // The bare run prints its usage and ends with 0 even where list would fail with status 2 for
  // want of QF.DAT.
  BinaryResult run = RunBinary({}, empty.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kBanner + kUsage);
  EXPECT_EQ(run.err, "");
}

TEST_F(SampleBoardTest, ListOneArea) {
  BinaryResult run = Run({"list", "GAMES"});
  EXPECT_EQ(run.status, 0);
  // kGames shows three records but counts four: the unvalidated NEWGAME.LZH is hidden yet still
  // counted. The sizes 2109342 + 48211 + 123456 + 999 make 2282008 bytes, which is 2228 Kilobytes
  // with the rest dropped.
  EXPECT_EQ(run.out, kBanner + kGames);
  EXPECT_EQ(run.err, "");
}

TEST_F(SampleBoardTest, ListFromTheConfigurationFile) {
  BinaryResult run = Run({"list"});
  EXPECT_EQ(run.status, 0);
  // With no area named, the areas and their order come from the sample board's QFX-LIST.CFG.
  EXPECT_EQ(run.out, kBanner + kGames + kUtils + kTexts);
}

TEST_F(SampleBoardTest, ListWithUnvalidatedAndFlags) {
  BinaryResult run = Run({"list", "/u", "/f"});
  EXPECT_EQ(run.status, 0);
  // TEXTS has no records, so its text is the same with or without the options.
  EXPECT_EQ(run.out, kBanner + kGamesAll + kUtilsAll + kTexts);
}

TEST_F(SampleBoardTest, ArgumentsAreSplitAgainAtBlanks) {
  BinaryResult split = Run({"list", "GAMES UTILS"});
  BinaryResult separate = Run({"list", "GAMES", "UTILS"});
  EXPECT_EQ(split.status, 0);
  EXPECT_EQ(split.out, separate.out);
  EXPECT_EQ(split.out, kBanner + kGames + kUtils);

  // Blanks here include the tab and the control character 1, and those at either end yield no
  // empty argument. The escape \x01 ends before the U because U is no hex digit; a following
  // letter from A to F would be taken into it. The areas come out in the order typed, TEXTS before
  // UTILS.
  BinaryResult options = Run({"list", " /u\t/f ", "TEXTS\x01UTILS"});
  EXPECT_EQ(options.out, kBanner + kTexts + kUtilsAll);
}

TEST_F(SampleBoardTest, ExitStatusesReachTheShell) {
  ASSERT_EQ(::unlink((dir_ / "QFX-LIST.CFG").c_str()), 0);
  BinaryResult no_config = Run({"list"});
  EXPECT_EQ(no_config.status, 1);
  EXPECT_EQ(no_config.out, kBanner + "Error, could not find QFX-LIST.CFG\r\n");

  // Command names are matched by case, so LIST is unknown although list works. The status is 64,
  // the one the other usage mistakes get.
  BinaryResult unknown = Run({"LIST", "GAMES"});
  EXPECT_EQ(unknown.status, 64);
  EXPECT_EQ(unknown.out, kBanner + "LIST?  Unknown command\r\n");

  ASSERT_EQ(::chmod((dir_ / "DIRS/UTILS.DIR").c_str(), 0444), 0);
  // GAMES comes first to show that an area already listed stays in the output when a later one
  // ends the run. UTILS gets as far as its heading before its directory file is opened.
  BinaryResult read_only = Run({"list", "GAMES", "UTILS"});
  EXPECT_EQ(read_only.status, 5);
  EXPECT_EQ(read_only.out,
            kBanner + kGames +
                "\r\n"
                "==============================================================================\r\n"
                "File Area #1 Disk and File Utilities\r\n"
                "\r\n"
                "Runtime error 005 at open DIRS\\UTILS.DIR.\r\n");
  EXPECT_EQ(read_only.err, "qfx: open DIRS\\UTILS.DIR (" + testkit::RealPath(dir_.path()) +
                               "/DIRS/UTILS.DIR): read-only (no write permission bit)\n");

  TempDir empty;
  BinaryResult no_settings = RunBinary({"list", "GAMES"}, empty.path());
  // The exit status repeats the number of the runtime error: 2 for 002 here, as 5 for 005 above.
  EXPECT_EQ(no_settings.status, 2);
  EXPECT_EQ(no_settings.out, kBanner + "Runtime error 002 at open QF.DAT.\r\n");
}

TEST_F(SampleBoardTest, FailedStandardOutputEndsWith101OnStandardError) {
  // The bare run is included because its banner and usage can fail to be written just as a listing
  // can.
  for (auto args : {std::vector<std::string>{"list", "GAMES"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    // Writes to /dev/full fail with "No space left on device". As standard output is lost, the
    // runtime error has to appear on standard error instead.
    BinaryResult run = RunBinary(args, dir_.path(), {}, "/dev/full");
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err,
              "Runtime error 101 at write standard output.\r\n"
              "qfx: write standard output: No space left on device\n");
  }
}

// A reader that has gone (a pager quit early) is no failure to report.
TEST_F(SampleBoardTest, ClosedPipeIsAFailedWriteNotASignal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // The read end is closed before the run starts, so writing to the pipe fails at once. By default
  // that would raise SIGPIPE and kill the program; status 101 shows that it ended by itself.
  // Unlike the full device, this case leaves standard error empty.
  BinaryResult run = testkit::RunBinaryToFd({"list", "GAMES"}, dir_.path(), {}, fds[1]);
  ::close(fds[1]);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err, "");
}

TEST_F(SampleBoardTest, OutputLargerThanAnyBufferStillFailsOnAFullDevice) {
  // Enough records that output is written long before the run ends.
  FileEntry entry = board::MakeEntry("MANY.ZIP", 1, "A description to make the output long");
  std::string records;
  // The same record is repeated, since only the volume matters. The first line of a record takes
  // over 60 characters in the listings above, so 5000 of them come to more than 300000 bytes.
  for (int i = 0; i < 5000; ++i) records += board::EntryBytes(entry);
  board::WriteFile(dir_ / "DIRS/TEXTS.DIR", records);
  BinaryResult run = RunBinary({"list", "TEXTS"}, dir_.path(), {}, "/dev/full");
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err,
            "Runtime error 101 at write standard output.\r\n"
            "qfx: write standard output: No space left on device\n");
}

// A QF.DAT whose prefixes name drives, in a directory apart from the board.
class DriveTest : public ::testing::Test {
 protected:
  // The configuration file names UTILS before GAMES and leaves out TEXTS, unlike the sample
  // board's own, so the output shows which of the two files was read.
  void SetUp() override {
    board::WriteSampleBoard(bbs_.path());
    board::WriteFile(cwd_ / "QFX-LIST.CFG", "UTILS\r\nGAMES\r\n");
  }
  // Each call replaces QF.DAT, so a test can change the prefixes between runs; a run sees whatever
  // was written last before it.
  void WriteSettings(const std::string& data_path, const std::string& dir_path) {
    board::WriteFile(cwd_ / "QF.DAT", board::HostSettingsBytes(data_path, dir_path, 2));
  }

  // The board is reached only through a mapped drive, while runs start in cwd_, which holds just
  // the settings and the configuration file.
  TempDir bbs_;
  TempDir cwd_;
};

TEST_F(DriveTest, MappedDriveReachesTheBoard) {
  WriteSettings("C:\\DATA\\", "C:\\DIRS\\");
  BinaryResult run = RunBinary({"list", "GAMES"}, cwd_.path(), {"QFX_DRIVE_C=" + bbs_.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kBanner + kGames);
  EXPECT_EQ(run.err, "");

  // A lower-case letter, a drive with no backslash after it, a mapping
  // with a trailing slash, and the configuration file of the current
  // directory.
  WriteSettings("c:\\DATA\\", "C:DIRS\\");
  run = RunBinary({"list"}, cwd_.path(), {"QFX_DRIVE_C=" + bbs_.path() + "/"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kBanner + kUtils + kGames);
}

TEST_F(DriveTest, UnmappedDriveIsAMissingPath) {
  WriteSettings("D:\\DATA\\", "C:\\DIRS\\");
  BinaryResult run = RunBinary({"list", "GAMES"}, cwd_.path(), {"QFX_DRIVE_C=" + bbs_.path()});
  EXPECT_EQ(run.status, 3);
  // The catalogue is opened before any area is printed, so only the banner comes ahead of the
  // error.
  EXPECT_EQ(run.out, kBanner + "Runtime error 003 at open D:\\DATA\\FBASES.DAT.\r\n");

  // Only the variable of the drive named counts.
  WriteSettings("C:\\DATA\\", "C:\\DIRS\\");
  run = RunBinary({"list", "GAMES"}, cwd_.path(), {"QFX_DRIVE_D=" + bbs_.path()});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, kBanner + "Runtime error 003 at open C:\\DATA\\FBASES.DAT.\r\n");
}

TEST_F(DriveTest, UnmappedDirectoryDriveEndsTheRun) {
  // The directory file's drive has no variable: a setup mistake, not an
  // empty area.
  WriteSettings("C:\\DATA\\", "E:\\DIRS\\");
  // Drive C: is mapped, so the catalogue loads and the area's heading is printed; the run fails
  // only when it looks for GAMES.DIR on E:. That is why the message says find where the
  // catalogue's says open.
  BinaryResult run = RunBinary({"list", "GAMES"}, cwd_.path(), {"QFX_DRIVE_C=" + bbs_.path()});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out,
            kBanner +
                "\r\n"
                "==============================================================================\r\n"
                "File Area #0 Games and Amusements\r\n"
                "\r\n"
                "Runtime error 003 at find E:\\DIRS\\GAMES.DIR.\r\n");
  // Only this part of standard error is compared. It must name the very variable to set, which the
  // runtime error on standard output does not do.
  EXPECT_NE(run.err.find("drive E: is not mapped: set QFX_DRIVE_E"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace qfx
