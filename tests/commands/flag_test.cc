/*
 * Runs the flag command in-process on a small board on disk and checks exit status, console text
 * and the stored directory bytes. A test writes area files from the record builders, runs the
 * command through Flag(), then compares the output with the matching Shown text and the file with
 * freshly built records. Builder and Shown function take the same flag byte, so a changed record
 * is stated as one hex number. The command line works from left to right: tokens build up what to
 * set and clear, and an area name applies that to its records, one write per record. Where the
 * order or failure of disk operations matters, a FaultyDisk around the real one logs them or makes
 * one fail.
 */
#include "commands/flag.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <map>
#include <memory>
#include <ostream>

#include "platform/real_disk.h"
#include "store/day_number.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/faulty_disk.h"
#include "support/record_checks.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::kBanner;
using testkit::RunInProcess;
using testkit::RunResult;
using testkit::SameRecords;
using testkit::SmallBoard;
namespace at = testkit::at;

// Both headers end without a line break. A record or the count brings its own leading "\r\n", but
// a runtime error follows directly on the header's line.
const std::string kGamesHeader = "GAMES FILES\\GAMES\\ - ";
const std::string kUtilsHeader = "UTILS FILES\\UTILS\\ - ";

// The flag words of the entry display, in element order.
std::string Words(uint8_t bits) {
  static const char* const kWords[] = {"Val ", "Off ", "Res ", "Hat ", "Pro ", "Free "};
  std::string words;
  // The loop ends at bit 5, so bits 6 and 7 show no word: 0xC0 gives an empty string and 0x52
  // reads the same as 0x12, "Off Pro ". The trailing blank of each word is part of the expected
  // line.
  for (int i = 0; i < 6; ++i) {
    if (bits & (1u << i)) words += kWords[i];
  }
  return words;
}

// GAMES holds two records, UTILS one; none has a long description.
FileEntry Doom(uint8_t flags = 0x09) {
  // The default 0x09 is Val and Hat. Points are set by hand here, while the other two records keep
  // what MakeEntry gives them.
  FileEntry e = board::MakeEntry("DOOM12.ZIP", 2109342, "Doom shareware");
  e.flags = FlagSet(flags);
  e.points = 1030;
  e.downloads = 57;
  return e;
}

// The default 0x21 is Val and Free, so +F finds nothing to change here. The empty description
// covers the display without a description line.
FileEntry Tetris(uint8_t flags = 0x21) {
  FileEntry e = board::MakeEntry("TETRIS.ARJ", 48211, "");
  e.flags = FlagSet(flags);
  e.downloads = 3;
  return e;
}

// The default 0x14 is Res and Pro. This record has its own uploader, so the user line is checked
// with something other than the "User #1, Sysop" of the other two.
FileEntry Pkzip(uint8_t flags = 0x14) {
  FileEntry e = board::MakeEntry("PKZ204G.ZIP", 202574, "PKZIP archiver");
  e.flags = FlagSet(flags);
  e.uploader_number = 42;
  e.uploader_name = "Jane Q Uploader";
  return e;
}

// Only the flag words vary. The numbers and dates are spelled out, so a change to Doom() or to the
// defaults of MakeEntry must be carried over here by hand.
std::string DoomShown(uint8_t flags) {
  return "\r\nDOOM12.ZIP       2109342 bytes  1030 pts  57 dl'ed  03-01-1994  " + Words(flags) +
         "\r\n    User #1, Sysop on 03-22-1994/12-31-1999\r\n    Doom shareware\r\n";
}
// The expected 47 points are 48211 / 1024 rounded down. The text ends after the user line because
// an empty description prints no line at all, not even a blank one.
std::string TetrisShown(uint8_t flags) {
  return "\r\nTETRIS.ARJ         48211 bytes    47 pts  3 dl'ed  03-01-1994  " + Words(flags) +
         "\r\n    User #1, Sysop on 03-22-1994/12-31-1999\r\n";
}
// 202574 / 1024 rounded down gives the 197 points, and downloads, which Pkzip() does not set, show
// as 0.
std::string PkzipShown(uint8_t flags) {
  return "\r\nPKZ204G.ZIP       202574 bytes   197 pts  0 dl'ed  03-01-1994  " + Words(flags) +
         "\r\n    User #42, Jane Q Uploader on 03-22-1994/12-31-1999\r\n    PKZIP archiver\r\n";
}

// googletest builds a new fixture object for each test, so each test and each parameter has its
// own board_ and no flags carry over from one to the next.
class FlagTest : public ::testing::Test {
 protected:
  // Called by the tests that want both areas and not from a SetUp, because others store different
  // records or depend on GAMES having no directory file.
  void WriteAreas() {
    board_.WriteDir("GAMES", {Doom(), Tetris()});
    board_.WriteDir("UTILS", {Pkzip()});
  }

  // The arguments are taken by value, so putting the command word in front leaves the caller's
  // list as it was.
  RunResult Flag(std::vector<std::string> args) {
    args.insert(args.begin(), "flag");
    return RunInProcess(args, board_.dir.path());
  }
  // Same run, but through the caller's disk, whose log can still be read after the command has
  // ended.
  RunResult Flag(std::vector<std::string> args, DiskInterface& disk) {
    args.insert(args.begin(), "flag");
    return RunInProcess(args, board_.dir.path(), disk);
  }

  SmallBoard board_;
};

// The tokens before GAMES, the flags of a record before and after.
struct TokenCase {
  std::vector<std::string> tokens;
  uint8_t before;
  uint8_t after;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// TokenCase. The int conversion matters because a uint8_t would be streamed as a character instead
// of a number.
void PrintTo(const TokenCase& c, std::ostream* os) {
  for (const std::string& t : c.tokens) *os << t << " ";
  *os << "on " << int{c.before};
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from FlagTest.
class FlagTokenTest : public FlagTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(FlagTokenTest, SetsAndClears) {
  const TokenCase& c = GetParam();
  board_.WriteDir("GAMES", {Doom(c.before)});
  std::vector<std::string> args = c.tokens;
  args.push_back("GAMES");
  RunResult run = Flag(args);
  EXPECT_EQ(run.status, 0);
  // Nothing is said about a token, known or not.
  EXPECT_EQ(run.output, kBanner + kGamesHeader + DoomShown(c.after) + "\r\n1 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(Doom(c.after))));
}

// The single-token cases start with the flag clear for + and with all six set for -, so touching a
// wrong bit would show. In a mixed case, 0x48 with +V becomes 0x49, and -H then takes out 0x08 to
// leave 0x41.
INSTANTIATE_TEST_SUITE_P(
    Tokens, FlagTokenTest,
    ::testing::Values(
        TokenCase{{}, 0x09, 0x09}, TokenCase{{"+F"}, 0x09, 0x29}, TokenCase{{"+V"}, 0x08, 0x09},
        TokenCase{{"+H"}, 0x01, 0x09}, TokenCase{{"+R"}, 0x01, 0x05}, TokenCase{{"+O"}, 0x01, 0x03},
        TokenCase{{"+P"}, 0x01, 0x11}, TokenCase{{"-F"}, 0x3F, 0x1F}, TokenCase{{"-V"}, 0x3F, 0x3E},
        TokenCase{{"-H"}, 0x3F, 0x37}, TokenCase{{"-R"}, 0x3F, 0x3B}, TokenCase{{"-O"}, 0x3F, 0x3D},
        TokenCase{{"-P"}, 0x3F, 0x2F},
        // The last token naming a flag decides.
        TokenCase{{"+F", "-F"}, 0x29, 0x09}, TokenCase{{"-V", "+V"}, 0x08, 0x09},
        TokenCase{{"-F", "+F"}, 0x00, 0x20}, TokenCase{{"+Hatched", "-hidden"}, 0x09, 0x01},
        // Only the second character counts, in either case.
        TokenCase{{"+free"}, 0x09, 0x29}, TokenCase{{"+h"}, 0x01, 0x09},
        TokenCase{{"-v"}, 0x09, 0x08}, TokenCase{{"+r", "+o", "+p"}, 0x00, 0x16},
        // Unknown letters and bare signs change nothing.
        TokenCase{{"+Z"}, 0x09, 0x09}, TokenCase{{"+"}, 0x09, 0x09}, TokenCase{{"-"}, 0x09, 0x09},
        TokenCase{{"-Z", "+1", "+-"}, 0x09, 0x09},
        // Bits 6 and 7 name no flag and stay as they were.
        TokenCase{{"+V", "+O", "+R", "+H", "+P", "+F"}, 0x00, 0x3F},
        TokenCase{{"-V", "-O", "-R", "-H", "-P", "-F"}, 0xFF, 0xC0}, TokenCase{{"+F"}, 0xC0, 0xE0},
        TokenCase{{"+V", "-H"}, 0x48, 0x41}, TokenCase{{}, 0x80, 0x80}));

TEST_F(FlagTest, AreaBeforeTheTokensIsRewrittenUnchanged) {
  WriteAreas();
  RealDisk real;
  FaultyDisk disk(real);  // no fault planned: it notes where writes land
  RunResult run = Flag({"GAMES", "+F", "UTILS"}, disk);
  EXPECT_EQ(run.status, 0);
  // GAMES comes before any token and keeps its flags, yet its records are shown and counted. UTILS
  // comes after +F, so 0x14 becomes 0x34.
  EXPECT_EQ(run.output, kBanner + kGamesHeader + DoomShown(0x09) + TetrisShown(0x21) +
                            "\r\n2 Files refreshed\r\n" + kUtilsHeader + PkzipShown(0x34) +
                            "\r\n1 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({Doom(), Tetris()})));
  EXPECT_TRUE(SameRecords(board_.ReadDir("UTILS"), board::EntryBytes(Pkzip(0x34))));
  // Records are 150 bytes and are written back in place, one write each, even when no flag has
  // changed.
  EXPECT_EQ(disk.WriteOffsetsIn("GAMES.DIR"), (std::vector<int64_t>{0, 150}));
  EXPECT_EQ(disk.WriteOffsetsIn("UTILS.DIR"), std::vector<int64_t>{0});
}

TEST_F(FlagTest, EachAreaTakesTheTokensBeforeIt) {
  WriteAreas();
  RunResult run = Flag({"+F", "GAMES", "-F", "UTILS", "+O", "GAMES"});
  EXPECT_EQ(run.status, 0);
  // In the second GAMES pass Doom goes from 0x29 to 0x0B: -F removes 0x20 and +O adds 0x02. Tetris
  // goes from 0x21 to 0x03 in the same way.
  EXPECT_EQ(run.output, kBanner + kGamesHeader + DoomShown(0x29) + TetrisShown(0x21) +
                            "\r\n2 Files refreshed\r\n" + kUtilsHeader + PkzipShown(0x14) +
                            "\r\n1 Files refreshed\r\n" +
                            // The sets live on: -F still holds for the second GAMES.
                            kGamesHeader + DoomShown(0x0B) + TetrisShown(0x03) +
                            "\r\n2 Files refreshed\r\n");
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({Doom(0x0B), Tetris(0x03)})));
  EXPECT_TRUE(SameRecords(board_.ReadDir("UTILS"), board::EntryBytes(Pkzip(0x14))));
}

TEST_F(FlagTest, FreeOnUtilsOnly) {
  WriteAreas();
  // +F reaches GAMES alone, because -F replaces it before UTILS is handled. The 0x14 of UTILS has
  // no Free bit to clear and stays as it is.
  RunResult run = Flag({"+F", "GAMES", "-F", "UTILS"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({Doom(0x29), Tetris(0x21)})));
  EXPECT_TRUE(SameRecords(board_.ReadDir("UTILS"), board::EntryBytes(Pkzip(0x14))));
}

// No area on the command line: nothing after the banner, no file touched.
class FlagNoAreaTest : public FlagTest,
                       public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(FlagNoAreaTest, ChangesNothing) {
  WriteAreas();
  const std::vector<std::string> files = {"QF.DAT", "DATA/FBASES.DAT", "DATA/VERBOSE.DAT",
                                          "DIRS/GAMES.DIR", "DIRS/UTILS.DIR"};
  std::map<std::string, std::string> bytes;
  for (const std::string& f : files) {
    // The old time makes a rewrite visible even if it stores the same bytes, which the content
    // comparison alone would miss.
    testkit::SetModTime(board_.dir / f, testkit::UtcTime(1999, 1, 2));
    bytes[f] = board::ReadFile(board_.dir / f);
  }
  RealDisk real;
  FaultyDisk disk(real);  // no fault planned: a log of every operation
  RunResult run = Flag(GetParam(), disk);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner);
  // Without a file name the count covers writes to any file, not just the directory files.
  EXPECT_EQ(disk.CountOf(DiskOp::kWrite), 0) << disk.LogText();
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen, ".DIR"), 0) << disk.LogText();
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen, "QFX-ANNOUNCE.TXT"), 0) << disk.LogText();
  for (const std::string& f : files) {
    EXPECT_EQ(board::ReadFile(board_.dir / f), bytes[f]) << f;
    EXPECT_TRUE(
        testkit::SameTime(testkit::ModTime(board_.dir / f), {testkit::UtcTime(1999, 1, 2), 0}))
        << f;
  }
  EXPECT_FALSE(board::FileExists(board_.dir / "QFX-ANNOUNCE.TXT"));
}

// Slash switches, unknown letters and bare signs must not be taken for area names, or a "does not
// exist" line would follow the banner.
INSTANTIATE_TEST_SUITE_P(Arguments, FlagNoAreaTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"+F", "-V", "+Z"},
                                           std::vector<std::string>{"/q", "/a", "/d"},
                                           std::vector<std::string>{"+F", "/q", "-", "+"}));

TEST_F(FlagTest, QuietShowsHeaderAndCountOnly) {
  WriteAreas();
  // /q stands after GAMES but silences its records too, so the switch holds for the whole run,
  // unlike the tokens. Neither file changes: +P comes too late for GAMES, and the 0x14 of Pkzip
  // already includes 0x10.
  RunResult run = Flag({"GAMES", "/q", "+P", "UTILS"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesHeader + "\r\n2 Files refreshed\r\n" + kUtilsHeader +
                            "\r\n1 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({Doom(), Tetris()})));
  EXPECT_TRUE(SameRecords(board_.ReadDir("UTILS"), board::EntryBytes(Pkzip(0x14))));
}

TEST_F(FlagTest, UnknownAreaIsNamedAsTypedAndKnownOnesInUpperCase) {
  WriteAreas();
  // An unknown area is reported and skipped without ending the run or raising the status, and
  // +free still reaches the games area after it. gamesXYZW shows that merely starting with a known
  // name is no match.
  RunResult run = Flag({"nosuch", "+free", "NoSuchLongName", "gamesXYZW", "games"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner +
                            "nosuch does not exist as a file area\r\n"
                            "NoSuchLongName does not exist as a file area\r\n"
                            "gamesXYZW does not exist as a file area\r\n" +
                            kGamesHeader + DoomShown(0x29) + TetrisShown(0x21) +
                            "\r\n2 Files refreshed\r\n");
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({Doom(0x29), Tetris(0x21)})));
}

TEST_F(FlagTest, OverlongLowerCaseNameFindsTheArea) {
  board_.WriteDir("LONGAREA", {Doom()});
  // The first eight letters, compared without regard to case, are LONGAREA, so the area is found
  // although the typed name is longer. +R turns 0x09 into 0x0D.
  RunResult run = Flag({"/q", "+R", "longAreaAndMore"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + "LONGAREA FILES\\LONG\\ - \r\n1 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("LONGAREA"), board::EntryBytes(Doom(0x0D))));
}

TEST_F(FlagTest, EveryByteButTheSixFlagsIsKept) {
  // Length bytes past their room, junk past short texts, extreme numbers.
  std::string odd = board::EntryBytes(board::MakeEntry("", 0));
  // The name has room for 12 characters, so a length of 200 must be cut to 12 for display while
  // the byte itself stays 200 in the file. The uploader name does the same with 99 against 35.
  odd[at::kName] = static_cast<char>(200);
  odd.replace(at::kName + 1, 12, "GARBAGE1.ZIP");
  odd[at::kFlags] = static_cast<char>(0x81);
  // Here the length is shorter than the text: only "Short" may be shown, and the 55 filler
  // characters behind it must survive the rewrite.
  odd[at::kDescription] = 5;
  odd.replace(at::kDescription + 1, 60, "Short" + std::string(55, 'j'));
  testkit::Poke32(odd, at::kSize, -5);
  testkit::Poke32(odd, at::kVerboseOffset, -1);
  testkit::Poke32(odd, at::kPoints, INT32_MIN);
  testkit::Poke32(odd, at::kDownloads, -1);
  testkit::Poke32(odd, at::kEndDay, INT32_MAX);
  testkit::Poke32(odd, at::kAddedDay, INT32_MIN);
  testkit::Poke32(odd, at::kUploaderNumber, -7);
  odd[at::kUploaderName] = static_cast<char>(99);
  odd.replace(at::kUploaderName + 1, 35, std::string(35, 'U'));
  testkit::Poke32(odd, at::kFileDay, INT32_MIN);
  testkit::Poke16(odd, at::kVerboseLength, 0xFFFF);
  // This replace() takes a C string and stops at a zero byte, so the five values must all be
  // nonzero to keep the record at its full length.
  odd.replace(at::kReserved, 5, "\x01\x02\x03\x04\xFF");
  std::string plain = board::EntryBytes(Doom(0x40));
  plain[plain.size() - 1] = '\x7F';  // a reserved byte
  board_.WriteDir("GAMES", odd + plain);

  RunResult run = Flag({"-V", "+P", "+O", "-F", "GAMES"});
  ASSERT_EQ(run.status, 0) << run.output;
  // DayText supplies the dates for the extreme day numbers, so this checks which day goes where
  // rather than how such a day is spelled. The second record holds 0x52 but shows as 0x12, since
  // bit 6 has no word.
  EXPECT_EQ(run.output, kBanner + kGamesHeader +
                            "\r\nGARBAGE1.ZIP          -5 bytes  -2147483648 pts  -1 dl'ed  " +
                            DayText(INT32_MIN) + "  Off Pro \r\n    User #-7, " +
                            std::string(35, 'U') + " on " + DayText(INT32_MIN) + "/" +
                            DayText(INT32_MAX) + "\r\n    Short\r\n" + DoomShown(0x12) +
                            "\r\n2 Files refreshed\r\n");
  std::string expected = odd + plain;
  // 0x81 loses Val and gains Off and Pro: 0x80 + 0x02 + 0x10 = 0x92. The second record goes from
  // 0x40 to 0x52. Every other byte must match what was stored.
  expected[at::kFlags] = static_cast<char>(0x92);
  expected[150 + at::kFlags] = static_cast<char>(0x52);
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), expected));
}

TEST_F(FlagTest, EmptyDirectoryFile) {
  // A file that exists but holds no records is a normal run with a count of 0, unlike a missing
  // file, which stops with 2.
  board_.WriteDir("GAMES", std::string());
  RunResult run = Flag({"+F", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesHeader + "\r\n0 Files refreshed\r\n");
  EXPECT_EQ(board_.ReadDir("GAMES"), "");
}

TEST_F(FlagTest, TrailingFragmentIsNeitherReadNorWritten) {
  std::string fragment(149, '\x01');  // one byte short of a record
  // The file is 2 * 150 + 149 = 449 bytes long, which makes two whole records. The fragment is
  // left out of the count and must still be there afterwards.
  board_.WriteDir("GAMES", board::DirectoryBytes({Doom(), Tetris()}) + fragment);
  RealDisk real;
  FaultyDisk disk(real);  // no fault planned: it notes where writes land
  RunResult run = Flag({"+H", "GAMES"}, disk);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesHeader + DoomShown(0x09) + TetrisShown(0x29) +
                            "\r\n2 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"),
                          board::DirectoryBytes({Doom(0x09), Tetris(0x29)}) + fragment));
  EXPECT_EQ(disk.WriteOffsetsIn("GAMES.DIR"), (std::vector<int64_t>{0, 150}));
}

TEST_F(FlagTest, MissingDirectoryFileStopsWith2AfterTheHeader) {
  board_.WriteDir("UTILS", {Pkzip()});
  // The second UTILS must not appear in the output, since the error ends the run at GAMES. The
  // change already made to the first UTILS stays on disk.
  RunResult run = Flag({"/q", "+F", "UTILS", "GAMES", "UTILS"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, kBanner + kUtilsHeader + "\r\n1 Files refreshed\r\n" + kGamesHeader +
                            "Runtime error 002 at open DIRS\\GAMES.DIR.\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("UTILS"), board::EntryBytes(Pkzip(0x34))));
}

TEST_F(FlagTest, ReadOnlyDirectoryFileStopsWith5) {
  WriteAreas();
  ASSERT_EQ(::chmod(board_.DirPath("GAMES").c_str(), 0444), 0);
  RunResult run = Flag({"+F", "GAMES"});
  EXPECT_EQ(run.status, 5);
  // The failure is reported at open and not at the first write, so no record is shown before it.
  EXPECT_EQ(run.output, kBanner + kGamesHeader + "Runtime error 005 at open DIRS\\GAMES.DIR.\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({Doom(), Tetris()})));
}

TEST_F(FlagTest, LeavesAnAnnouncementFileAlone) {
  WriteAreas();
  board::WriteFile(board_.dir / "QFX-ANNOUNCE.TXT", "from an earlier add\r\n");
  // /a is accepted but has no effect on the announcement file here, although an area is really
  // processed.
  RunResult run = Flag({"/a", "+F", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(board::ReadFile(board_.dir / "QFX-ANNOUNCE.TXT"), "from an earlier add\r\n");
}

TEST_F(FlagTest, MoreThan32767RecordsAreAllFlaggedAndCountedTrue) {
  // 32769 is past the signed 16-bit limit of 32767 and would wrap to -32767 in such a counter. /q
  // keeps the output down to the header and the count.
  constexpr int kRecords = 32769;
  std::vector<FileEntry> entries(kRecords, Tetris(0x01));
  board_.WriteDir("GAMES", entries);
  RunResult run = Flag({"/q", "+P", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesHeader + "\r\n32769 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"),
                          board::DirectoryBytes(std::vector<FileEntry>(kRecords, Tetris(0x11)))));
}

// A failed write: earlier records carry the change, later ones are as they were.
class FlagWriteFaultTest : public FlagTest, public ::testing::WithParamInterface<FaultKind> {};

TEST_P(FlagWriteFaultTest, StopsWith101KeepingEarlierRecords) {
  // Four records, so that one remains after the failing third. It must be neither shown nor
  // changed, and its bit 6 marks it off from the first.
  std::vector<FileEntry> stored = {Doom(0x01), Tetris(0x01), Pkzip(0x01), Doom(0x41)};
  board_.WriteDir("GAMES", stored);
  RealDisk real;
  FaultyDisk disk(real);
  // The third write is the one for the record at offset 300. All three fault kinds, a failed seek
  // included, must end in the same status 101 and the same message.
  disk.FailNth(DiskOp::kWrite, "GAMES.DIR", 3, Fault{GetParam(), 0, size_t{13}});
  RunResult run = Flag({"+F", "GAMES"}, disk);
  EXPECT_EQ(run.status, 101);
  // The third record is shown before its write fails.
  EXPECT_EQ(run.output, kBanner + kGamesHeader + DoomShown(0x21) + TetrisShown(0x21) +
                            PkzipShown(0x21) + "Runtime error 101 at write DIRS\\GAMES.DIR.\r\n");
  // A short write of 13 bytes stops just before the flags byte.
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("GAMES"),
                  board::DirectoryBytes({Doom(0x21), Tetris(0x21), Pkzip(0x01), Doom(0x41)})));
}

INSTANTIATE_TEST_SUITE_P(Faults, FlagWriteFaultTest,
                         ::testing::Values(FaultKind::kWriteError, FaultKind::kShortWrite,
                                           FaultKind::kSeekError),
                         [](const ::testing::TestParamInfo<FaultKind>& info) {
                           // The last branch takes whatever is not named above it. A fault kind
                           // added to the list needs its own name here, because googletest rejects
                           // duplicate test names.
                           return info.param == FaultKind::kWriteError   ? std::string("WriteError")
                                  : info.param == FaultKind::kShortWrite ? std::string("ShortWrite")
                                                                         : std::string("SeekError");
                         });

TEST_F(FlagTest, FailedReadStopsWith100ChangingNothing) {
  WriteAreas();
  RealDisk real;
  FaultyDisk disk(real);
  // The very first read fails, so no record is shown and nothing is written back. Status 100 tells
  // this apart from the 101 of a failed write.
  disk.FailNth(DiskOp::kRead, "GAMES.DIR", 1);
  RunResult run = Flag({"+F", "GAMES"}, disk);
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.output, kBanner + kGamesHeader + "Runtime error 100 at read DIRS\\GAMES.DIR.\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({Doom(), Tetris()})));
}

}  // namespace
}  // namespace qfx
