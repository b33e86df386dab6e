// qfx remove, purge and sort through the built binary: what each leaves in
// the directory file and the area's directory, its refusals with nothing
// changed, and its dry run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/record_checks.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RunBinary;
using testkit::SameRecords;
using testkit::SmallBoard;

// An online record that lacks the validated flag, so --unvalidated picks it from GAMES and
// --offline does not. Its two dates are chosen against Zork's: added 2 January 1994, before Zork's
// 20 March, but with a file day in 1990, after Zork's in 1985. Sorting by added and by date
// therefore put the two in opposite order.
FileEntry Quake() {
  FileEntry e = board::MakeEntry("QUAKE.ZIP", 9000, "Quake");
  e.flags.Remove(Flag::kValidated);
  e.added_day = DayFromDate(1, 2, 1994);
  e.file_day = DayFromDate(1, 1, 1990);
  return e;
}
// The offline record, with no file behind it in GAMES. At 700 bytes it comes first when sorted by
// size, ahead of Quake's 9000, and it ties with A.ZIP in SortCases. Changing the size or either
// date moves rows in the sort table.
FileEntry Zork() {
  FileEntry e = board::MakeEntry("ZORK1.ARC", 700, "Zork");
  e.flags.Add(Flag::kOffline);
  e.added_day = DayFromDate(3, 20, 1994);
  e.file_day = DayFromDate(6, 1, 1985);
  return e;
}

// GAMES of the small board: DOOM12.ZIP and QUAKE.ZIP have their files in
// FILES/GAMES, TETRIS.ARJ and ZORK1.ARC do not.
class CurationE2eTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts from these records and
  // files. GAMES is deliberately in neither name, size nor date order. UTILS shares two names with
  // GAMES, which lets a test see whether a command stays inside the area it was given.
  void SetUp() override {
    board_.WriteDir("GAMES", {testkit::Doom(), testkit::Tetris(), Quake(), Zork()});
    board_.WriteDir("UTILS", {Zork(), testkit::Tetris()});
    board_.PutFile("GAMES", "DOOM12.ZIP", 10, testkit::UtcTime(1994, 3, 1));
    board_.PutFile("GAMES", "QUAKE.ZIP", 10, testkit::UtcTime(1994, 3, 1));
  }
  const std::string& dir() const { return board_.dir.path(); }
  std::string Path(const std::string& relative) const { return board_.dir / relative; }
  bool Has(const std::string& relative) const { return board::FileExists(Path(relative)); }

  SmallBoard board_;
};

// Standard output as the board's lines end, with CR LF.
std::string Lines(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Only the line feed is looked at: "a\n" becomes "a\r\n". Expected texts must therefore be
    // written with a bare \n, since one that already had \r\n would end up with two carriage
    // returns.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One row of a command table, shared by the remove, purge and sort tests. Each test writes the
// starting records itself before it runs args, so a row holds only the command and what must be
// seen afterwards.
struct Case {
  const char* what;
  std::vector<std::string> args;
  int status;
  // The order counts as well as the content. An empty list means a directory file with no records
  // in the remove and purge tables, while SortCases takes it to mean that the records are as they
  // were before the run.
  std::vector<FileEntry> games;  // GAMES afterwards
  const char* out;               // standard output, exactly
  const char* err;               // a part of standard error ("" for none)
};

// Runs each row on the same four records and compares status, output and the records left. Status
// 64 goes with a refused command line and an untouched area. Status 1 covers both a run that did
// part of its work, as with NOPE.ZIP beside QUAKE.ZIP, and one that could do nothing because the
// area is unknown.
TEST_F(CurationE2eTest, RemoveCases) {
  const FileEntry doom = testkit::Doom();
  // The survivors in each row are listed in this same order, because a removal must close the gap
  // without moving the records around it.
  const std::vector<FileEntry> all{doom, testkit::Tetris(), Quake(), Zork()};
  const Case cases[] = {
      {"one name",
       {"remove", "GAMES", "TETRIS.ARJ"},
       0,
       {doom, Quake(), Zork()},
       "GAMES TETRIS.ARJ: removed\n",
       ""},
      {"any case, area and name",
       {"remove", "games", "tetris.arj"},
       0,
       {doom, Quake(), Zork()},
       "GAMES TETRIS.ARJ: removed\n",
       ""},
      {"a wildcard",
       {"remove", "GAMES", "*.ZIP"},
       0,
       {testkit::Tetris(), Zork()},
       "GAMES DOOM12.ZIP: removed\nGAMES QUAKE.ZIP: removed\n",
       ""},
      {"every record",
       {"remove", "GAMES", "*.*"},
       0,
       {},
       "GAMES DOOM12.ZIP: removed\nGAMES TETRIS.ARJ: removed\nGAMES QUAKE.ZIP: removed\n"
       "GAMES ZORK1.ARC: removed\n",
       ""},
      {"the last record",
       {"remove", "GAMES", "ZORK?.ARC"},
       0,
       {doom, testkit::Tetris(), Quake()},
       "GAMES ZORK1.ARC: removed\n",
       ""},
      {"a name that matches nothing, the rest done",
       {"remove", "GAMES", "NOPE.ZIP", "QUAKE.ZIP"},
       1,
       {doom, testkit::Tetris(), Zork()},
       "GAMES QUAKE.ZIP: removed\n",
       "qfx: warning: no record NOPE.ZIP in area GAMES"},
      {"an area the catalogue lacks",
       {"remove", "GAMESS", "QUAKE.ZIP"},
       1,
       all,
       "",
       "no file area GAMESS in the catalogue"},
      {"a path", {"remove", "GAMES", "..\\QF.DAT"}, 64, all, "", "path separator"},
      {"a slash", {"remove", "GAMES", "A/B"}, 64, all, "", "path separator"},
      {"dots", {"remove", "GAMES", "..."}, 64, all, "", "\"..\""},
      {"a forbidden character", {"remove", "GAMES", "A|B"}, 64, all, "", "DOS forbids"},
      {"no name", {"remove", "GAMES"}, 64, all, "", "give AREA and at least one NAME"},
      {"an unknown option",
       {"remove", "GAMES", "QUAKE.ZIP", "--force"},
       64,
       all,
       "",
       "unknown option '--force'"},
  };
  // Taken once, before the first row, and compared after the last one, so a stray change made by
  // any row to any file in the snapshot still shows at the end.
  const board::Snapshot before = board::TakeSnapshot(dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the row before removed. Without it the second row would find no TETRIS.ARJ, and
    // the rows would depend on their order.
    board_.WriteDir("GAMES", all);
    BinaryResult result = RunBinary(c.args, dir());
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, Lines(c.out));
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes(c.games)));
    // Another area, the texts and the files stay as they were.
    EXPECT_EQ(board::ReadFile(board_.DirPath("UTILS")),
              board::DirectoryBytes({Zork(), testkit::Tetris()}));
    // No row passes --delete-file, so these two files must outlive even the rows that remove their
    // records, such as the *.ZIP one.
    EXPECT_TRUE(Has("FILES/GAMES/DOOM12.ZIP"));
    EXPECT_TRUE(Has("FILES/GAMES/QUAKE.ZIP"));
    // The redo journal must be gone once a run has ended, whether it removed records or was
    // refused.
    EXPECT_FALSE(Has("DATA/QFX-REDO.JNL"));
  }
  // GAMES is the one file the rows are meant to change. With its starting records put back, the
  // whole board must match the snapshot again.
  board_.WriteDir("GAMES", all);
  EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir())), "");
}

TEST_F(CurationE2eTest, RemoveDeletesFilesOnlyWhenTold) {
  // T* matches only TETRIS.ARJ, which has a record but no file. One command thus covers a file
  // that is deleted and one that was never there, and the missing file does not spoil status 0.
  BinaryResult result = RunBinary({"remove", "GAMES", "DOOM12.ZIP", "T*", "--delete-file"}, dir());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            Lines("GAMES DOOM12.ZIP: removed, file deleted\nGAMES TETRIS.ARJ: removed, no file to "
                  "delete\n"));
  EXPECT_FALSE(Has("FILES/GAMES/DOOM12.ZIP"));
  EXPECT_TRUE(Has("FILES/GAMES/QUAKE.ZIP"));
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({Quake(), Zork()})));

  // A link in the file's place goes, never what it leads to.
  testkit::TempDir outside;
  board::WriteFile(outside / "KEEP.ZIP", "keep");
  // ZORK1.ARC has a record but no file in FILES/GAMES, so the name is free for the link. The steps
  // below mean nothing without the link, hence ASSERT.
  ASSERT_EQ(::symlink((outside / "KEEP.ZIP").c_str(), Path("FILES/GAMES/ZORK1.ARC").c_str()), 0);
  result = RunBinary({"remove", "GAMES", "ZORK1.ARC", "--delete-file"}, dir());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, Lines("GAMES ZORK1.ARC: removed, file deleted\n"));
  EXPECT_TRUE(board::FileExists(outside / "KEEP.ZIP"));
  struct stat st;
  // lstat looks at the link itself, where stat would follow it to KEEP.ZIP. A failure here shows
  // that the directory entry is gone.
  EXPECT_NE(::lstat(Path("FILES/GAMES/ZORK1.ARC").c_str(), &st), 0);
}

// Root writes read-only files: the runs go as a user who is not, on a
// board every user may otherwise change.
BinaryResult RunAsUser(const std::vector<std::string>& args, const std::string& dir) {
  if (::geteuid() != 0) return RunBinary(args, dir);
  // setpriv reads its own options first and then runs the program named after them, so QFX_BINARY
  // must follow the options and the arguments of qfx come last. Clearing the groups keeps root's
  // supplementary groups from still granting access.
  std::vector<std::string> line{"--reuid=65534", "--regid=65534", "--clear-groups", QFX_BINARY};
  line.insert(line.end(), args.begin(), args.end());
  return testkit::RunProgram("/usr/bin/setpriv", line, dir);
}

TEST_F(CurationE2eTest, ReadOnlyFilesChangeNothing) {
  // The board was made by the user running the test, so user 65534 could otherwise fail on files
  // this test does not mean to protect. The iterator visits what is inside the directory but not
  // the directory itself, which is why dir() gets the same permissions separately below.
  for (const auto& item : std::filesystem::recursive_directory_iterator(dir()))
    std::filesystem::permissions(item.path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
  std::filesystem::permissions(dir(), std::filesystem::perms::all,
                               std::filesystem::perm_options::add);
  const std::string games = board_.ReadDir("GAMES");
  ::chmod(board_.DirPath("GAMES").c_str(), 0444);
  // With the directory file read-only, the command must end with status 5 and leave the bytes as
  // they were, not merely the same records.
  BinaryResult result = RunAsUser({"remove", "GAMES", "QUAKE.ZIP"}, dir());
  EXPECT_EQ(result.status, 5) << result.err;
  EXPECT_EQ(board_.ReadDir("GAMES"), games);
  // GAMES is not in name order here, so the sort has something to write. An area already in order
  // is left alone and would not run into the read-only file.
  result = RunAsUser({"sort", "GAMES"}, dir());
  EXPECT_EQ(result.status, 5) << result.err;
  EXPECT_EQ(board_.ReadDir("GAMES"), games);
  ::chmod(board_.DirPath("GAMES").c_str(), 0666);
  // A file the directory will not let go: the record goes, the file stays, status 1.
  ::chmod(Path("FILES/GAMES").c_str(), 0555);
  // Deleting a file needs write permission on the directory that holds it, not on the file. The
  // record lives under another directory and can be written again by now, so the record goes while
  // the file cannot.
  result = RunAsUser({"remove", "GAMES", "QUAKE.ZIP", "--delete-file"}, dir());
  ::chmod(Path("FILES/GAMES").c_str(), 0777);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, Lines("GAMES QUAKE.ZIP: removed, file kept\n"));
  EXPECT_TRUE(Has("FILES/GAMES/QUAKE.ZIP"));
}

// Runs each command dry on the fixture's board and for real on a copy, then compares the two.
// Since a dry run may change nothing, all three commands start from the same board without it
// being rebuilt.
TEST_F(CurationE2eTest, DryRunsSayWhatTheRealRunsDoAndChangeNothing) {
  const std::vector<std::vector<std::string>> runs{
      {"remove", "GAMES", "*.ZIP", "--delete-file"},
      {"purge", "--unvalidated", "--delete-files"},
      {"sort", "--by=size", "GAMES", "UTILS"},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0]);
    testkit::TempDir copy;
    copy.CopyFrom(dir());
    const board::Snapshot before = board::TakeSnapshot(dir());
    // The option goes in front of the command name, so the command's own arguments are the same in
    // both runs.
    std::vector<std::string> dry{"-n"};
    dry.insert(dry.end(), args.begin(), args.end());
    BinaryResult planned = RunBinary(dry, dir());
    EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir())), "");
    EXPECT_NE(planned.err.find("dry run: no board file was changed"), std::string::npos)
        << planned.err;
    BinaryResult real = RunBinary(args, copy.path());
    EXPECT_EQ(planned.status, real.status);
    // The outputs can be compared whole because the dry run's notice goes to standard error.
    EXPECT_EQ(planned.out, real.out);
  }
}

// The day `days` before today, as the binary's clock has it.
DayNumber DaysAgo(int days) {
  time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  // tm_mon counts from 0 and tm_year from 1900, hence the two additions. The days are taken off
  // the day number rather than the day of the month, so 30 days back from 5 March needs no care
  // about month lengths.
  return DayFromDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900) - days;
}

TEST_F(CurationE2eTest, PurgeCases) {
  FileEntry doom = testkit::Doom();
  FileEntry tetris = testkit::Tetris();
  FileEntry quake = Quake();
  FileEntry zork = Zork();
  // --older-than counts back from today, so the fixed 1994 dates would make all the records old.
  // Ages of 0, 2 and 30 days fall on different sides of the limits in the table: a limit of 10
  // takes only Quake, and a limit of 1 takes Quake and Zork.
  doom.added_day = tetris.added_day = DaysAgo(0);
  quake.added_day = DaysAgo(30);
  zork.added_day = DaysAgo(2);
  // These lambdas let the table call Tetris(), Quake() and Zork() and get the records with today's
  // ages. Quake and Zork hide the functions of the same name above; without them the rows would
  // expect the 1994 dates.
  auto Tetris = [&tetris] { return tetris; };
  auto Quake = [&quake] { return quake; };
  auto Zork = [&zork] { return zork; };
  const std::vector<FileEntry> all{doom, Tetris(), Quake(), Zork()};
  // Several conditions must all hold for one record. Zork is offline but validated and Quake is
  // unvalidated but online, so asking for both purges nothing. Each area that is worked on gets
  // its own count line, even when the count is 0.
  const Case cases[] = {
      {"offline with its file missing",
       {"purge", "--offline", "GAMES"},
       0,
       {doom, Tetris(), Quake()},
       "GAMES ZORK1.ARC: purged\nGAMES: 1 records purged\n",
       ""},
      {"unvalidated",
       {"purge", "--unvalidated", "GAMES"},
       0,
       {doom, Tetris(), Zork()},
       "GAMES QUAKE.ZIP: purged\nGAMES: 1 records purged\n",
       ""},
      {"older than 10 days",
       {"purge", "--older-than=10", "GAMES"},
       0,
       {doom, Tetris(), Zork()},
       "GAMES QUAKE.ZIP: purged\nGAMES: 1 records purged\n",
       ""},
      {"older than 1 day: two days is more",
       {"purge", "--older-than", "1", "GAMES"},
       0,
       {doom, Tetris()},
       "GAMES QUAKE.ZIP: purged\nGAMES ZORK1.ARC: purged\nGAMES: 2 records purged\n",
       ""},
      {"every condition at once",
       {"purge", "--offline", "--unvalidated", "GAMES"},
       0,
       all,
       "GAMES: 0 records purged\n",
       ""},
      {"every area",
       {"purge", "--offline"},
       0,
       {doom, Tetris(), Quake()},
       "GAMES ZORK1.ARC: purged\nGAMES: 1 records purged\nUTILS ZORK1.ARC: purged\n"
       "UTILS: 1 records purged\n",
       ""},
      {"an area with no directory file named",
       {"purge", "--offline", "LONGAREA", "GAMES"},
       1,
       {doom, Tetris(), Quake()},
       "GAMES ZORK1.ARC: purged\nGAMES: 1 records purged\n",
       "area LONGAREA has no directory file"},
      {"no condition", {"purge", "GAMES"}, 64, all, "", "give at least one of"},
      {"days that are no number", {"purge", "--older-than=ten"}, 64, all, "", "number of days"},
      {"negative days", {"purge", "--older-than=-1"}, 64, all, "", "number of days"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board_.WriteDir("GAMES", all);
    // UTILS is written again too, because the row that names no area also purges ZORK1.ARC there.
    board_.WriteDir("UTILS", {Zork(), Tetris()});
    BinaryResult result = RunBinary(c.args, dir());
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, Lines(c.out));
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes(c.games)));
  }
  // An offline record whose file is back is kept; --delete-files takes the files.
  board_.WriteDir("GAMES", all);
  // The record keeps its offline flag, but its file now exists, and --offline needs both the flag
  // and a missing file. GAMES therefore still holds all four records for the next purge.
  board_.PutFile("GAMES", "ZORK1.ARC", 5, testkit::UtcTime(1994, 3, 1));
  BinaryResult result = RunBinary({"purge", "--offline", "GAMES"}, dir());
  EXPECT_EQ(result.out, Lines("GAMES: 0 records purged\n"));
  result = RunBinary({"purge", "--unvalidated", "--delete-files", "GAMES"}, dir());
  EXPECT_EQ(result.out, Lines("GAMES QUAKE.ZIP: purged, file deleted\nGAMES: 1 records purged\n"));
  EXPECT_FALSE(Has("FILES/GAMES/QUAKE.ZIP"));
  EXPECT_TRUE(Has("FILES/GAMES/DOOM12.ZIP"));
}

TEST_F(CurationE2eTest, SortCases) {
  const FileEntry doom = testkit::Doom();
  FileEntry tetris2 = testkit::Tetris();
  tetris2.description = "second tetris";  // a tie by name with Tetris, after it
  FileEntry small = board::MakeEntry("A.ZIP", 700, "tie by size with Zork");
  const std::vector<FileEntry> all{doom, testkit::Tetris(), Quake(), Zork(), tetris2, small};
  // Reversing turns the order of the keys, not the whole list: the reversed row by name still has
  // Tetris before tetris2, where a list simply read backwards would swap them. By size, Zork's 700
  // bytes come before Quake's 9000.
  const Case cases[] = {
      {"by name",
       {"sort", "GAMES"},
       0,
       {doom, Quake(), testkit::Tetris(), tetris2, Zork()},
       "GAMES: 5 records sorted by name\n",
       ""},
      {"by name, reversed",
       {"sort", "--reverse", "GAMES"},
       0,
       {Zork(), testkit::Tetris(), tetris2, Quake(), doom},
       "GAMES: 5 records sorted by name, reversed\n",
       ""},
      {"by date",
       {"sort", "--by=date", "GAMES"},
       0,
       {Zork(), Quake(), doom, testkit::Tetris(), tetris2},
       "GAMES: 5 records sorted by date\n",
       ""},
      {"by day added",
       {"sort", "--by=added", "GAMES"},
       0,
       {Quake(), Zork(), doom, testkit::Tetris(), tetris2},
       "GAMES: 5 records sorted by added\n",
       ""},
      {"by size",
       {"sort", "--by", "size", "GAMES"},
       0,
       {Zork(), Quake(), testkit::Tetris(), tetris2, doom},
       "GAMES: 5 records sorted by size\n",
       ""},
      {"an area the catalogue lacks, the rest done",
       {"sort", "NOPE", "GAMES"},
       1,
       {doom, Quake(), testkit::Tetris(), tetris2, Zork()},
       "GAMES: 5 records sorted by name\n",
       "no file area NOPE"},
      {"an unknown order", {"sort", "--by=colour", "GAMES"}, 64, {}, "", "--by is name"},
      {"no area", {"sort"}, 64, {}, "", "give the AREA"},
  };
  // This starting order differs from the result of every successful row, so a sort that did
  // nothing would fail each of them.
  const std::vector<FileEntry> games{doom, testkit::Tetris(), Quake(), Zork(), tetris2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board_.WriteDir("GAMES", games);
    BinaryResult result = RunBinary(c.args, dir());
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, Lines(c.out));
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    // No sort may empty an area, so an empty list in a row is free to stand for the starting
    // records. The refused rows use it.
    EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"),
                            board::DirectoryBytes(c.games.empty() ? games : c.games)));
  }
  // Ties by size keep their order, reversed or not; a sorted area is left alone.
  board_.WriteDir("UTILS", {Zork(), small, Quake()});
  // Zork and A.ZIP both have 700 bytes and Quake has 9000. Reversed, Quake moves to the front and
  // the other two stay in the order they were written.
  EXPECT_EQ(RunBinary({"sort", "--by=size", "--reverse", "UTILS"}, dir()).status, 0);
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("UTILS"), board::DirectoryBytes({Quake(), Zork(), small})));
  // Writing a sorted area again would give the same bytes, so the content cannot tell whether the
  // file was touched. The modification time can.
  struct timespec before = testkit::ModTime(board_.DirPath("UTILS"));
  BinaryResult again = RunBinary({"sort", "--by=size", "--reverse", "UTILS"}, dir());
  EXPECT_EQ(again.out, Lines("UTILS: 3 records already in order by size, reversed\n"));
  EXPECT_TRUE(testkit::SameTime(before, testkit::ModTime(board_.DirPath("UTILS"))));
}

// A part record at the end of the file stays at its end.
TEST_F(CurationE2eTest, APartRecordAtTheEndStays) {
  // Four bytes after the last whole record stand for a record that was cut short. The two whole
  // records are in the wrong order by name, so the sort has to rewrite what comes before the tail.
  std::string bytes = board::DirectoryBytes({testkit::Tetris(), testkit::Doom()}) + "PART";
  board_.WriteDir("GAMES", bytes);
  ASSERT_EQ(RunBinary({"sort", "GAMES"}, dir()).status, 0);
  EXPECT_EQ(board_.ReadDir("GAMES"),
            board::DirectoryBytes({testkit::Doom(), testkit::Tetris()}) + "PART");
  // Works on the file the sort left. DOOM12.ZIP is now the first record, so Tetris moves up into
  // its place and the four bytes must follow straight after it.
  ASSERT_EQ(RunBinary({"remove", "GAMES", "DOOM12.ZIP"}, dir()).status, 0);
  EXPECT_EQ(board_.ReadDir("GAMES"), board::DirectoryBytes({testkit::Tetris()}) + "PART");
}

}  // namespace
}  // namespace qfx
