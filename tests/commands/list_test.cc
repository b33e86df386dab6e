/*
 * Runs the list command in process on a small board built for each test and compares its standard
 * output byte for byte. Helpers build the expected text from area blocks and record lines, and one
 * test spells the whole text out so that the helpers are themselves held to it. The tests write
 * directory files and, where no area is named on the command line, a QFX-LIST.CFG before the run.
 * Runs that break off are compared as well, since the lines printed before the error belong to the
 * expected output.
 */
#include "commands/list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/faulty_disk.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::kBanner;
using testkit::RunInProcess;
using testkit::RunResult;

const std::string kRule =
    "==============================================================================";

// One area block: the header line, the entries as shown, the count line.
std::string Block(const std::string& header, const std::string& entries, const std::string& count) {
  // The header is followed by one empty line, and a shown record brings another of its own. With
  // no entries the count line therefore stands one empty line below the header.
  return "\r\n" + kRule + "\r\n" + header + "\r\n\r\n" + entries + count + "\r\n" + kRule +
         "\r\n\r\n";
}

// A record from board::MakeEntry with no description, as ShowEntry shows
// it: the empty line, the given first line and the uploader line.
std::string Shown(const std::string& line1) {
  // The caller gives the first line whole, with its trailing blanks, since they are part of the
  // compared output.
  return "\r\n" + line1 + "\r\n    User #1, Sysop on 03-22-1994/12-31-1999\r\n";
}

// The builder's records count as validated, so the flag is taken away for those that list should
// hide.
FileEntry Record(const std::string& name, int32_t size, bool validated = true) {
  FileEntry entry = board::MakeEntry(name, size);
  if (!validated) entry.flags.Remove(Flag::kValidated);
  return entry;
}

// A board with relative DATA\ and DIRS\ prefixes and four areas:
// 0 GAMES, 1 UTILS, 2 /Q (a name that looks like an option), 3 VERYLONG.
class ListTest : public ::testing::Test {
 protected:
  // Directory files are left for the tests to write, so an area without one is the starting state.
  void SetUp() override {
    ::mkdir((dir_ / "DATA").c_str(), 0755);
    ::mkdir((dir_ / "DIRS").c_str(), 0755);
    // The prefixes are relative, so the files are found from the working directory of the run.
    board::WriteFile(dir_ / "QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
    // The place in this list is the area's number in the output, counted from 0.
    board::WriteFile(dir_ / "DATA/FBASES.DAT", board::CatalogueBytes({
                                                   {"GAMES", "Games", "FILES\\GAMES\\"},
                                                   {"UTILS", "Utilities", "FILES\\UTILS\\"},
                                                   {"/Q", "Slash Area", "FILES\\Q\\"},
                                                   {"VERYLONG", "Long Name", "FILES\\LONG\\"},
                                               }));
    // The text store is empty because plain records refer to no text in it. A test that needs
    // texts writes its own.
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "");
  }

  // The tail is put after the last record as raw bytes, for files whose length is no whole number
  // of records.
  void WriteDir(const std::string& file, const std::vector<FileEntry>& entries,
                const std::string& tail = "") {
    board::WriteFile(dir_ / ("DIRS/" + file), board::DirectoryBytes(entries) + tail);
  }
  // The file is looked for in the working directory, which is the board's directory in these
  // tests.
  void WriteConfig(const std::string& text) { board::WriteFile(dir_ / "QFX-LIST.CFG", text); }

  RunResult Run(const std::vector<std::string>& args) { return RunInProcess(args, dir_.path()); }

  // The GAMES and UTILS blocks of the usual fixture (WriteUsualAreas).
  static std::string GamesBlock() {
    // Points and kilobytes are both the size divided by 1024 with the rest dropped: 2000 bytes
    // give 1 point, 1000 give 0, and the sum of 3100 bytes gives 3 Kilobytes.
    return Block("File Area #0 Games",
                 Shown("DOOM.ZIP            1000 bytes     0 pts  0 dl'ed  03-01-1994  ") +
                     Shown("QUAKE.ZIP           2000 bytes     1 pts  0 dl'ed  03-01-1994  ") +
                     Shown("PONG.ZIP             100 bytes     0 pts  0 dl'ed  03-01-1994  "),
                 "There are 3 Files in this area totalling 3 Kilobytes.");
  }
  static std::string UtilsBlock() {
    // One byte short of a kilobyte, so both figures round down to 0.
    return Block("File Area #1 Utilities",
                 Shown("ZIP.EXE             1023 bytes     0 pts  0 dl'ed  03-01-1994  "),
                 "There are 1 Files in this area totalling 0 Kilobytes.");
  }
  // Writes the records that GamesBlock and UtilsBlock expect. A change to a name or size here has
  // to be made there too.
  void WriteUsualAreas() {
    WriteDir("GAMES.DIR",
             {Record("DOOM.ZIP", 1000), Record("QUAKE.ZIP", 2000), Record("PONG.ZIP", 100)});
    WriteDir("UTILS.DIR", {Record("ZIP.EXE", 1023)});
  }

  testkit::TempDir dir_;
};

// The text is written out in full and not through the helpers, so a mistake in Block or Shown
// cannot hide in the other tests. Area 1 comes before area 0 because the arguments say so.
TEST_F(ListTest, AreaArgumentsInTheirOrder) {
  WriteUsualAreas();
  RunResult run = Run({"list", "UTILS", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            kBanner +
                "\r\n"
                "==============================================================================\r\n"
                "File Area #1 Utilities\r\n"
                "\r\n"
                "\r\n"
                "ZIP.EXE             1023 bytes     0 pts  0 dl'ed  03-01-1994  \r\n"
                "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                "There are 1 Files in this area totalling 0 Kilobytes.\r\n"
                "==============================================================================\r\n"
                "\r\n"
                "\r\n"
                "==============================================================================\r\n"
                "File Area #0 Games\r\n"
                "\r\n"
                "\r\n"
                "DOOM.ZIP            1000 bytes     0 pts  0 dl'ed  03-01-1994  \r\n"
                "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                "\r\n"
                "QUAKE.ZIP           2000 bytes     1 pts  0 dl'ed  03-01-1994  \r\n"
                "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                "\r\n"
                "PONG.ZIP             100 bytes     0 pts  0 dl'ed  03-01-1994  \r\n"
                "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                "There are 3 Files in this area totalling 3 Kilobytes.\r\n"
                "==============================================================================\r\n"
                "\r\n");
}

// As soon as an area is named the configuration file has no say. Options are not area names, so a
// command line of options alone still takes its areas from the file.
TEST_F(ListTest, ArgumentsWinOverTheConfigurationFile) {
  WriteUsualAreas();
  WriteConfig("UTILS\r\n");
  EXPECT_EQ(Run({"list", "GAMES"}).output, kBanner + GamesBlock());
  EXPECT_EQ(Run({"list"}).output, kBanner + UtilsBlock());
  EXPECT_EQ(Run({"list", "/u", "/q"}).output, kBanner + UtilsBlock());
}

// The message goes to standard output with status 1, and options without an area do not change
// that.
TEST_F(ListTest, ConfigurationFileMissingOrNotAFile) {
  WriteUsualAreas();
  const std::string error = kBanner + "Error, could not find QFX-LIST.CFG\r\n";
  for (auto args :
       {std::vector<std::string>{"list"}, std::vector<std::string>{"list", "/u", "/f"}}) {
    RunResult run = Run(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, error);
  }
  // A directory of that name must be treated as if nothing were there, and not end in a read
  // error.
  ASSERT_EQ(::mkdir((dir_ / "QFX-LIST.CFG").c_str(), 0755), 0);
  RunResult run = Run({"list"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, error);
}

// The name on disk is in lower case while the command asks for capitals, which matters on a file
// system that tells them apart.
TEST_F(ListTest, ConfigurationFileInAnyCase) {
  WriteUsualAreas();
  board::WriteFile(dir_ / "qfx-list.cfg", "GAMES\r\n");
  RunResult run = Run({"list"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + GamesBlock());
}

// The catalogue is read again for the names nearest a word it lacks.
TEST_F(ListTest, UnknownAreaPrintsNothingAndKeepsTheConfigurationUnread) {
  WriteUsualAreas();
  WriteConfig("GAMES\r\n");
  RealDisk real;
  FaultyDisk disk(real);  // no fault planned: a log of the calls
  RunResult run = RunInProcess({"list", "NOSUCH"}, dir_.path(), disk);
  // An unknown name does not fail a list run; the export command gives status 1 for the same
  // mistake.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner);
  // QF.DAT twice: once read, once held for the board lock.
  EXPECT_EQ(disk.DiskCalls(),
            (std::vector<std::string>{"open QF.DAT", "open QF.DAT", "find DATA\\QFX-REDO.JNL",
                                      "open DATA\\FBASES.DAT", "open DATA\\FBASES.DAT"}));

  // Standard output passes over them; standard error names each.
  RunResult mixed = Run({"list", "NOSUCH", "GAMES", "NOSUCH2", "gmaes"});
  EXPECT_EQ(mixed.output, kBanner + GamesBlock());
  EXPECT_EQ(mixed.errors,
            "qfx: warning: no file area NOSUCH in the catalogue\n"
            "qfx: warning: no file area NOSUCH2 in the catalogue\n"
            "qfx: warning: no file area gmaes in the catalogue (did you mean 'GAMES'?)\n");
}

// The area is found although typed in lower case, and the path is built from the typed word. The
// file on disk is GAMES.DIR, so the open has to find it in another case.
TEST_F(ListTest, NamesAreLookedUpInUpperCaseAndTheFileNamedAsTyped) {
  WriteUsualAreas();
  RealDisk real;
  FaultyDisk disk(real);  // no fault planned: a log of the calls
  RunResult run = RunInProcess({"list", "games"}, dir_.path(), disk);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + GamesBlock());
  std::vector<std::string> calls = disk.DiskCalls();
  // The log shows the path as the command asked for it, which the listing itself cannot tell.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "open DIRS\\games.DIR"), calls.end())
      << testing::PrintToString(calls);

  EXPECT_EQ(Run({"list", "gAmEs"}).output, kBanner + GamesBlock());
}

// The word is cut to "verylong" both for finding area VERYLONG and for the name of its directory
// file.
TEST_F(ListTest, LongArgumentCountsByItsFirstEightCharacters) {
  WriteDir("VERYLONG.DIR", {Record("LONG.TXT", 5)});
  RealDisk real;
  FaultyDisk disk(real);  // no fault planned: a log of the calls
  RunResult run = RunInProcess({"list", "verylongname"}, dir_.path(), disk);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.output,
      kBanner + Block("File Area #3 Long Name",
                      Shown("LONG.TXT               5 bytes     0 pts  0 dl'ed  03-01-1994  "),
                      "There are 1 Files in this area totalling 0 Kilobytes."));
  std::vector<std::string> calls = disk.DiskCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "open DIRS\\verylong.DIR"), calls.end())
      << testing::PrintToString(calls);
}

// The count line is about the whole directory file: 3000 and 5000 bytes make 8000, which is 7
// Kilobytes, even when just one record is shown. With both options the validated record is marked
// Val and the other is not, so they can be told apart.
TEST_F(ListTest, UnvalidatedRecordsAreCountedButShownOnlyWithU) {
  WriteDir("GAMES.DIR", {Record("SEEN.ZIP", 3000), Record("HIDDEN.ZIP", 5000, false)});
  EXPECT_EQ(
      Run({"list", "GAMES"}).output,
      kBanner + Block("File Area #0 Games",
                      Shown("SEEN.ZIP            3000 bytes     2 pts  0 dl'ed  03-01-1994  "),
                      "There are 2 Files in this area totalling 7 Kilobytes."));
  EXPECT_EQ(
      Run({"list", "GAMES", "/u", "/f"}).output,
      kBanner + Block("File Area #0 Games",
                      Shown("SEEN.ZIP            3000 bytes     2 pts  0 dl'ed  03-01-1994  Val ") +
                          Shown("HIDDEN.ZIP          5000 bytes     4 pts  0 dl'ed  03-01-1994  "),
                      "There are 2 Files in this area totalling 7 Kilobytes."));
}

// The empty line comes from the header, as no record was shown to add its own. The hidden 5000
// bytes still count as 4 Kilobytes.
TEST_F(ListTest, NothingShownLeavesOneEmptyLineBeforeTheCount) {
  WriteDir("GAMES.DIR", {Record("HIDDEN.ZIP", 5000, false)});
  EXPECT_EQ(Run({"list", "GAMES"}).output,
            kBanner +
                "\r\n"
                "==============================================================================\r\n"
                "File Area #0 Games\r\n"
                "\r\n"
                "There are 1 Files in this area totalling 4 Kilobytes.\r\n"
                "==============================================================================\r\n"
                "\r\n");
}

// A line has to be the area's name and nothing more, apart from letter case; blanks are not
// trimmed. Five lines name an area: GAMES, /q, GAMES, UTILS and the last utils, and the blocks
// come in that order. Lines that match nothing are passed over.
TEST_F(ListTest, OnlyExactConfigurationLinesAreListed) {
  WriteUsualAreas();
  WriteConfig(
      "\r\n"
      "GAMES\r\n"  // listed
      "\r\n"
      " \r\n"             // a line of a blank
      "GAMES \r\n"        // trailing blank
      " UTILS\r\n"        // leading blank
      "/q\r\n"            // looked up as area /Q, not taken as an option
      "GAMES\nUTILS\r\n"  // a lone line feed ends a line too (edited on Linux)
      "\r\r\n"
      "utils");  // last line without its end
  RunResult run = Run({"list"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + GamesBlock() +
                            Block("File Area #2 Slash Area", "",
                                  "There are 0 Files in this area totalling 0 Kilobytes.") +
                            GamesBlock() + UtilsBlock() + UtilsBlock());
}

TEST_F(ListTest, ConfigurationEndsAtCtrlZ) {
  WriteUsualAreas();
  // The area before the Ctrl-Z on the same line still counts, but the line after it is not read.
  WriteConfig("UTILS\r\nGAMES\x1a\r\nGAMES\r\n");
  EXPECT_EQ(Run({"list"}).output, kBanner + UtilsBlock() + GamesBlock());
  // Here the mark comes first on its line, so nothing of that line is taken.
  WriteConfig("UTILS\r\n\x1aGAMES\r\n");
  EXPECT_EQ(Run({"list"}).output, kBanner + UtilsBlock());
}

// The 8 characters of GAMESXYZ and 247 more make exactly 255, so the UTILS that follows is the
// part cut off.
TEST_F(ListTest, LongConfigurationLineKeepsItsFirst255Characters) {
  WriteUsualAreas();
  // Cut to 255 the line still starts GAMESXYZ..., no area; the rest of it
  // must not come back as a line of its own.
  WriteConfig("GAMESXYZ" + std::string(247, 'X') + "UTILS\r\nGAMES\r\n");
  EXPECT_EQ(Run({"list"}).output, kBanner + GamesBlock());
}

// Repeats are kept, for arguments and configuration lines alike, and differing case makes no
// difference. Export takes each area once instead.
TEST_F(ListTest, AnAreaNamedTwiceIsListedTwice) {
  WriteUsualAreas();
  EXPECT_EQ(Run({"list", "GAMES", "games"}).output, kBanner + GamesBlock() + GamesBlock());
  WriteConfig("UTILS\r\nUTILS\r\n");
  EXPECT_EQ(Run({"list"}).output, kBanner + UtilsBlock() + UtilsBlock());
}

// The 149 bytes after the last record are too few to make another. They must not be counted, shown
// or reported as a failed read. The two records make 3072 bytes, which is exactly 3 Kilobytes.
TEST_F(ListTest, TrailingFragmentIsNoRecord) {
  WriteDir("GAMES.DIR", {Record("ONE.ZIP", 1024), Record("TWO.ZIP", 2048)}, std::string(149, 'x'));
  EXPECT_EQ(
      Run({"list", "GAMES"}).output,
      kBanner + Block("File Area #0 Games",
                      Shown("ONE.ZIP             1024 bytes     1 pts  0 dl'ed  03-01-1994  ") +
                          Shown("TWO.ZIP             2048 bytes     2 pts  0 dl'ed  03-01-1994  "),
                      "There are 2 Files in this area totalling 3 Kilobytes."));
}

// An area without files still gets its block, with status 0. A missing file, a directory in its
// place and a file of no bytes all look the same in the output.
TEST_F(ListTest, MissingDirectoryFileGivesAnEmptyBlock) {
  const std::string empty =
      Block("File Area #0 Games", "", "There are 0 Files in this area totalling 0 Kilobytes.");
  RunResult run = Run({"list", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + empty);

  ASSERT_EQ(::mkdir((dir_ / "DIRS/GAMES.DIR").c_str(), 0755), 0);  // a directory is no file
  run = Run({"list", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + empty);

  WriteDir("UTILS.DIR", {});
  EXPECT_EQ(Run({"list", "UTILS"}).output,
            kBanner + Block("File Area #1 Utilities", "",
                            "There are 0 Files in this area totalling 0 Kilobytes."));
}

// A file that may be read but not written already fails at its open. The header is out by then, so
// the error line stands inside a block that is not closed, and the second UTILS is not reached.
TEST_F(ListTest, ReadOnlyDirectoryFileEndsTheRunInsideItsBlock) {
  WriteUsualAreas();
  ASSERT_EQ(::chmod((dir_ / "DIRS/GAMES.DIR").c_str(), 0444), 0);
  RunResult run = Run({"list", "UTILS", "games", "UTILS"});
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.output,
            kBanner + UtilsBlock() +
                "\r\n"
                "==============================================================================\r\n"
                "File Area #0 Games\r\n"
                "\r\n"
                "Runtime error 005 at open DIRS\\games.DIR.\r\n");
}

// The banner comes before the error because the catalogue is not opened until an area is looked
// up.
TEST_F(ListTest, MissingCatalogueEndsTheRunAtTheFirstLookUp) {
  ASSERT_EQ(::unlink((dir_ / "DATA/FBASES.DAT").c_str()), 0);
  RunResult run = Run({"list", "GAMES"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, kBanner + "Runtime error 002 at open DATA\\FBASES.DAT.\r\n");
}

// A record's own lines are printed before its text is read, so BROKEN.ZIP appears with its
// description and the error follows. NEVER.ZIP comes after it and must not be in the output.
TEST_F(ListTest, VerboseTextPastTheStoreEndsTheRunAfterItsRecordLines) {
  // The store is 13 bytes long: 6 for the first text with its carriage return and 7 for the
  // second. Offset 6 and length 8 ask for byte 14.
  board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "First\rSecond\r");
  FileEntry fine = Record("FINE.ZIP", 10);
  fine.verbose_offset = 0;
  fine.verbose_length = 6;
  FileEntry broken = Record("BROKEN.ZIP", 20);
  broken.description = "Reaches too far";
  broken.verbose_offset = 6;
  broken.verbose_length = 8;  // one byte past the end
  WriteDir("GAMES.DIR", {fine, broken, Record("NEVER.ZIP", 30)});
  RunResult run = Run({"list", "GAMES"});
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.output,
            kBanner +
                "\r\n"
                "==============================================================================\r\n"
                "File Area #0 Games\r\n"
                "\r\n"
                "\r\n"
                "FINE.ZIP              10 bytes     0 pts  0 dl'ed  03-01-1994  \r\n"
                "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                "    First\r\n"
                "\r\n"
                "BROKEN.ZIP            20 bytes     0 pts  0 dl'ed  03-01-1994  \r\n"
                "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                "    Reaches too far\r\n"
                "Runtime error 100 at read DATA\\VERBOSE.DAT.\r\n");
}

// The count has to pass the largest 16-bit signed number. All but the last record are hidden,
// which keeps the expected output short and shows that the last one is reached.
TEST_F(ListTest, MoreThan32767RecordsAreAllCounted) {
  std::string records;
  const std::string hidden = board::EntryBytes(Record("HIDDEN.TXT", 1, false));
  // The hidden record is turned into bytes once and repeated, and the space is set aside
  // beforehand, which keeps building the large file quick.
  records.reserve(40000 * hidden.size());
  for (int i = 0; i < 39999; ++i) records += hidden;
  records += board::EntryBytes(Record("LAST.TXT", 1041));
  board::WriteFile(dir_ / "DIRS/GAMES.DIR", records);
  RunResult run = Run({"list", "GAMES"});
  EXPECT_EQ(run.status, 0);
  // 39,999 + 1,041 = 41,040 bytes.
  EXPECT_EQ(
      run.output,
      kBanner + Block("File Area #0 Games",
                      Shown("LAST.TXT            1041 bytes     1 pts  0 dl'ed  03-01-1994  "),
                      "There are 40000 Files in this area totalling 40 Kilobytes."));
}

// Each size fits in 32 bits but their sum does not, so the total needs a wider type. Divided by
// 1024 it gives 7956526 with 1023 bytes left over, so a result rounded up would be seen too.
TEST_F(ListTest, ByteTotalsBeyondTwoGibibytes) {
  WriteDir("GAMES.DIR", {Record("A.ISO", 2000000000), Record("B.ISO", 2000000000),
                         Record("C.ISO", 2000000000), Record("D.ISO", 2147483647)});
  // 8,147,483,647 bytes: past both 2^31 and 2^32.
  EXPECT_EQ(
      Run({"list", "GAMES"}).output,
      kBanner +
          Block("File Area #0 Games",
                Shown("A.ISO           2000000000 bytes  1953125 pts  0 dl'ed  03-01-1994  ") +
                    Shown("B.ISO           2000000000 bytes  1953125 pts  0 dl'ed  03-01-1994  ") +
                    Shown("C.ISO           2000000000 bytes  1953125 pts  0 dl'ed  03-01-1994  ") +
                    Shown("D.ISO           2147483647 bytes  2097151 pts  0 dl'ed  03-01-1994  "),
                "There are 4 Files in this area totalling 7956526 Kilobytes."));
}

// Negative sizes are neither refused nor taken as 0. The sum of -4096 and 1024 is -3072, hence -3
// Kilobytes, and the record itself shows -4 points.
TEST_F(ListTest, NegativeSizesCountAsTheyAre) {
  WriteDir("GAMES.DIR", {Record("ODD.ZIP", -4096), Record("EVEN.ZIP", 1024)});
  EXPECT_EQ(
      Run({"list", "GAMES"}).output,
      kBanner + Block("File Area #0 Games",
                      Shown("ODD.ZIP            -4096 bytes    -4 pts  0 dl'ed  03-01-1994  ") +
                          Shown("EVEN.ZIP            1024 bytes     1 pts  0 dl'ed  03-01-1994  "),
                      "There are 2 Files in this area totalling -3 Kilobytes."));
}

}  // namespace
}  // namespace qfx
