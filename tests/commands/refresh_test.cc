/*
 * Runs the refresh command in process on a small board on disk and checks the directory file's
 * bytes, the printed text, the exit status and QFX-ANNOUNCE.TXT. A test writes records and the
 * files they name, calls Refresh, then compares the directory file with entries built by Refreshed
 * or WentOffline. The parameterized suites put tables of dates, sizes, options and names through
 * the same fixture. Records full of junk are built as raw bytes, so that untouched fields can be
 * compared exactly. Where disk operations matter, the run goes through a FaultyDisk, which logs
 * them or makes a chosen one fail.
 */
#include "commands/refresh.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <memory>
#include <ostream>

#include "commands/refresh_fixtures.h"
#include "platform/real_disk.h"
#include "store/day_number.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/entry_values.h"
#include "support/faulty_disk.h"
#include "support/record_checks.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::Doom;
using testkit::kAnnounceHeader;
using testkit::kBanner;
using testkit::kGamesProgress;
using testkit::kGamesSection;
using testkit::kRule;
using testkit::kSectionEnd;
using testkit::RunInProcess;
using testkit::RunResult;
using testkit::SameRecords;
using testkit::ScopedTimeZone;
using testkit::SmallBoard;
using testkit::UtcTime;
namespace at = testkit::at;

using refresh_fixtures::kFileDay;
using refresh_fixtures::kFileTime;
using refresh_fixtures::kToday;
using refresh_fixtures::Refreshed;

// WriteGames puts no file on disk for this record, so it stands for the missing one. The free flag
// and the 3 downloads are there to be kept: only a file that is present has its count set back to
// 0.
FileEntry Tetris() {
  FileEntry e = board::MakeEntry("TETRIS.ARJ", 48211, "Falling blocks");
  e.flags.Add(Flag::kFree);
  e.downloads = 3;
  return e;
}

// The one record of the three that is not validated. It is refreshed and displayed like the others
// but left out of the announcement, and it is the only one that /v handles.
FileEntry NewGame() {
  FileEntry e = board::MakeEntry("NEWGAME.LZH", 123456, "Awaiting the sysop");
  e.flags.Remove(Flag::kValidated);
  e.uploader_number = 42;
  e.uploader_name = "Jane Q Uploader";
  return e;
}

// A missing file changes this one flag. Size, points, downloads and dates keep their stored
// values, so the result must not be passed through Refreshed as well.
FileEntry WentOffline(FileEntry e) {
  e.flags.Add(Flag::kOffline);
  return e;
}

// The display of the refreshed DOOM12.ZIP (5000 bytes, kb_per_point 2).
const std::string kDoomShown =
    "\r\n"
    "DOOM12.ZIP          5000 bytes     2 pts  0 dl'ed  06-15-2001  Val Hat \r\n"
    "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
    "    Doom shareware\r\n"
    "    Doom v1.2\r\n"
    "    Nine levels\r\n";
// 20480 / 1024 / 2 = 10 points. With no flag to name, the first line ends right after the blanks
// that follow the date.
const std::string kNewGameShown =
    "\r\n"
    "NEWGAME.LZH        20480 bytes    10 pts  0 dl'ed  06-15-2001  \r\n"
    "    User #42, Jane Q Uploader on 03-22-1994/12-31-1999\r\n"
    "    Awaiting the sysop\r\n";
// An announcement entry has the name, the size, the day the record was added and the descriptions,
// then a blank line. Points, flags and uploader appear only in the display.
const std::string kDoomAnnounced =
    "DOOM12.ZIP          5000 bytes   03-22-1994\r\n"
    "Doom shareware\r\n"
    "    Doom v1.2\r\n"
    "    Nine levels\r\n"
    "\r\n";
// The file is missing, so the size is the stored 48211. There is no long description, and no line
// is left for one.
const std::string kTetrisAnnounced =
    "TETRIS.ARJ         48211 bytes   03-22-1994\r\n"
    "Falling blocks\r\n"
    "\r\n";

class RefreshTest : public ::testing::Test {
 protected:
  // Expected file days are written for UTC. RefreshFileDateTest sets another zone on top of this
  // one.
  RefreshTest() : zone_(std::make_unique<ScopedTimeZone>("UTC")) {}

  // One record for each course a run can take: present and validated, missing and validated,
  // present and not validated. Several tests depend on this order, such as those that expect a
  // write at offset 300, the start of the third 150-byte record.
  void WriteGames() {
    board_.WriteDir("GAMES", {Doom(), Tetris(), NewGame()});
    board_.PutFile("GAMES", "DOOM12.ZIP", 5000, kFileTime);
    board_.PutFile("GAMES", "NEWGAME.LZH", 20480, kFileTime);
  }

  RunResult Refresh(std::vector<std::string> args) {
    args.insert(args.begin(), "refresh");
    return RunInProcess(args, board_.dir.path(), kToday);
  }
  // The same run on a disk the caller supplies, who can then ask a FaultyDisk what was opened,
  // written or removed.
  RunResult Refresh(std::vector<std::string> args, DiskInterface& disk) {
    args.insert(args.begin(), "refresh");
    return RunInProcess(args, board_.dir.path(), disk, kToday);
  }

  std::string AnnouncementPath() const { return board_.dir / "QFX-ANNOUNCE.TXT"; }
  // A run opens the file at its start and removes it at its end if no record was announced.
  // Finding it afterwards means that something was listed or that the run stopped early.
  bool AnnouncementLeft() const { return board::FileExists(AnnouncementPath()); }
  std::string Announcement() const { return board::ReadFile(AnnouncementPath()); }

  std::unique_ptr<ScopedTimeZone> zone_;
  SmallBoard board_;
};

TEST_F(RefreshTest, PresentFilesTakeSizeDateAndPointsMissingOnesGoOffline) {
  WriteGames();
  // With /d the archives are not opened, so PutFile's contents need not be a real ZIP. That is why
  // nearly every test here passes it.
  RunResult run = Refresh({"/d", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress + kDoomShown + kNewGameShown + "\r\n3 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"),
                          board::DirectoryBytes({Refreshed(Doom(), 5000, 2), WentOffline(Tetris()),
                                                 Refreshed(NewGame(), 20480, 10)})));
  EXPECT_EQ(board::ReadFile(board_.dir / "DATA/VERBOSE.DAT"), SmallBoard::kDoomText);
  EXPECT_FALSE(AnnouncementLeft());
}

TEST_F(RefreshTest, WithoutDAFileThatIsNoArchiveLosesItsLongDescription) {
  // The record is made to point at the text in the store, so that there is a long description to
  // lose.
  FileEntry readme = board::MakeEntry("README.TXT", 100, "Read me first");
  readme.verbose_offset = 0;
  readme.verbose_length = static_cast<uint16_t>(std::strlen(SmallBoard::kDoomText));
  board_.WriteDir("GAMES", {readme});
  board_.PutFile("GAMES", "README.TXT", 3000, kFileTime);

  RunResult run = Refresh({"GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress +
                "\r\n"
                "README.TXT          3000 bytes     1 pts  0 dl'ed  06-15-2001  Val \r\n"
                "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                "    Read me first\r\n"
                "\r\n1 Files refreshed\r\n");
  FileEntry expected = Refreshed(readme, 3000, 1);
  // The pointer is cleared in the record alone; the store keeps its text, as the last check shows.
  expected.verbose_offset = -1;
  expected.verbose_length = 0;
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(expected)));
  EXPECT_EQ(board::ReadFile(board_.dir / "DATA/VERBOSE.DAT"), SmallBoard::kDoomText);
}

// The file's own modification date in local time; the time of day is dropped.
struct FileDateCase {
  // A POSIX zone string, in which the sign counts westward: JST-9 is nine hours ahead of UTC and
  // EST5 five hours behind it.
  const char* zone;
  time_t mtime;
  // The date expected in the record, which is not always the date of mtime: years outside 1980 to
  // 2107 are moved to the nearest end of that range.
  int month, day, year;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter when a
// case fails.
void PrintTo(const FileDateCase& c, std::ostream* os) {
  *os << c.zone << " " << c.mtime << " -> " << c.month << "-" << c.day << "-" << c.year;
}

// Deriving from RefreshTest as well keeps the board and the Refresh helpers at hand in each
// parameterized case.
class RefreshFileDateTest : public RefreshTest,
                            public ::testing::WithParamInterface<FileDateCase> {};

TEST_P(RefreshFileDateTest, FileDayIsTheLocalDateOfTheFile) {
  const FileDateCase& c = GetParam();
  // This has to be in force before the run, which turns the file's time into a date. As a local it
  // is destroyed before the fixture's own zone.
  ScopedTimeZone zone(c.zone);
  board_.WriteDir("GAMES", {Doom()});
  board_.PutFile("GAMES", "DOOM12.ZIP", 5000, c.mtime);
  RunResult run = Refresh({"/d", "/q", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(SameRecords(
      board_.ReadDir("GAMES"),
      board::EntryBytes(Refreshed(Doom(), 5000, 2, DayFromDate(c.month, c.day, c.year)))));
}

// The first two cases are the ends of one day. In JST-9, 23:30 UTC is 08:30 the next morning, so
// June 16; in EST5, 02:00 UTC is 21:00 the evening before, so June 14. The last cases test the
// limits: 1975 becomes 01-01-1980, and 2150 becomes 12-31-2107.
INSTANTIATE_TEST_SUITE_P(
    Dates, RefreshFileDateTest,
    ::testing::Values(FileDateCase{"UTC", UtcTime(2001, 6, 15, 0, 0), 6, 15, 2001},
                      FileDateCase{"UTC", UtcTime(2001, 6, 15, 23, 59), 6, 15, 2001},
                      FileDateCase{"JST-9", UtcTime(2001, 6, 15, 23, 30), 6, 16, 2001},
                      FileDateCase{"EST5", UtcTime(2001, 6, 15, 2, 0), 6, 14, 2001},
                      FileDateCase{"UTC", UtcTime(2000, 2, 29), 2, 29, 2000},
                      FileDateCase{"UTC", UtcTime(1975, 5, 5), 1, 1, 1980},
                      FileDateCase{"UTC", UtcTime(2107, 12, 31, 20, 0), 12, 31, 2107},
                      FileDateCase{"UTC", UtcTime(2150, 1, 1), 12, 31, 2107}));

// Points come fresh from the size on disk, unless /p says otherwise.
struct PointsCase {
  uint8_t kb_per_point;
  // 64 bits wide, unlike the size in the record, so that a file past 2 GiB can be asked for.
  uint64_t file_size;
  std::vector<std::string> options;
  // The size expected in the record, which differs from file_size once that no longer fits 32
  // signed bits.
  int32_t size;
  int32_t points;
};

// The rate goes through int because a uint8_t would be streamed as a character.
void PrintTo(const PointsCase& c, std::ostream* os) {
  *os << "rate " << int{c.kb_per_point} << ", " << c.file_size << " bytes";
  for (const std::string& o : c.options) *os << " " << o;
}

class RefreshPointsTest : public RefreshTest, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(RefreshPointsTest, PointsAndDownloads) {
  const PointsCase& c = GetParam();
  board_.SetKbPerPoint(c.kb_per_point);
  FileEntry stored = Doom();
  // A value that no case expects, so points left over from the stored record would show.
  stored.points = 999;
  board_.WriteDir("GAMES", {stored});
  board_.PutFile("GAMES", "DOOM12.ZIP", c.file_size, kFileTime);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"/d", "/q", "GAMES"});
  RunResult run = Refresh(args);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(Refreshed(stored, c.size, c.points))));
}

// Both divisions drop the remainder: at rate 3, 10239 bytes are 9 full KB and 3 points, while 9215
// bytes are 8 full KB and 2 points. Points come from the size after it has been limited:
// 2147483647 / 1024 = 2097151, where the true 3 GiB would give 3145728. With /p the rate plays no
// part, and /p0 counts as given: it yields 0, not the 2 that the size would.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RefreshPointsTest,
    ::testing::Values(PointsCase{2, 5000, {}, 5000, 2}, PointsCase{1, 1023, {}, 1023, 0},
                      PointsCase{1, 1024, {}, 1024, 1}, PointsCase{3, 10239, {}, 10239, 3},
                      PointsCase{3, 9215, {}, 9215, 2}, PointsCase{2, 0, {}, 0, 0},
                      // A rate of 0 counts as 1.
                      PointsCase{0, 4096, {}, 4096, 4}, PointsCase{255, 1000000, {}, 1000000, 3},
                      // Past 2 GiB the size stops at the largest 32-bit value.
                      PointsCase{1, 3ull << 30, {}, INT32_MAX, 2097151},
                      PointsCase{2, 5000, {"/p7"}, 5000, 7}, PointsCase{2, 5000, {"/p0"}, 5000, 0},
                      PointsCase{0, 5000, {"/p9"}, 5000, 9}));

// The flag and uploader options; none of them takes anything away.
struct OverrideCase {
  std::vector<std::string> options;
  // The whole flag byte expected after the run, not only the bits that were added.
  uint8_t flags;
  int32_t uploader_number;
  std::string uploader_name;
};

void PrintTo(const OverrideCase& c, std::ostream* os) {
  for (const std::string& o : c.options) *os << o << " ";
}

class RefreshOverrideTest : public RefreshTest,
                            public ::testing::WithParamInterface<OverrideCase> {};

// The stored record has a flag byte, a number and a name of its own, so a case shows both what an
// option sets and what it leaves standing.
TEST_P(RefreshOverrideTest, FlagsAndUploader) {
  const OverrideCase& c = GetParam();
  FileEntry stored = board::MakeEntry("FILE.ZIP", 10, "Some file");
  stored.flags = FlagSet(0x05);  // Validated, Resume
  stored.uploader_number = 12;
  stored.uploader_name = "Old Uploader";
  board_.WriteDir("GAMES", {stored});
  board_.PutFile("GAMES", "FILE.ZIP", 4096, kFileTime);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"/d", "/q", "GAMES"});
  RunResult run = Refresh(args);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesProgress + "\r\n1 Files refreshed\r\n");
  // 4096 / 1024 / 2 = 2 points in each case; the options under test have no effect on the disk
  // values.
  FileEntry expected = Refreshed(stored, 4096, 2);
  expected.flags = FlagSet(c.flags);
  expected.uploader_number = c.uploader_number;
  expected.uploader_name = c.uploader_name;
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(expected)));
}

// /H adds 0x08 and /F adds 0x20, so both together turn 0x05 into 0x2D; /U leaves it at 0x05. A
// number must be above 0 to replace the stored one, so /#0, /#-1 and a bare /# change nothing. In
// a name, underscores become blanks, an empty one is ignored, and 40 letters are cut to the 35 the
// field holds.
INSTANTIATE_TEST_SUITE_P(
    Options, RefreshOverrideTest,
    ::testing::Values(OverrideCase{{}, 0x05, 12, "Old Uploader"},
                      OverrideCase{{"/H"}, 0x0D, 12, "Old Uploader"},
                      OverrideCase{{"/F"}, 0x25, 12, "Old Uploader"},
                      OverrideCase{{"/H", "/F"}, 0x2D, 12, "Old Uploader"},
                      OverrideCase{{"/U"}, 0x05, 12, "Old Uploader"},
                      OverrideCase{{"/#77"}, 0x05, 77, "Old Uploader"},
                      OverrideCase{{"/#0"}, 0x05, 12, "Old Uploader"},
                      OverrideCase{{"/#-1"}, 0x05, 12, "Old Uploader"},
                      OverrideCase{{"/#"}, 0x05, 12, "Old Uploader"},
                      OverrideCase{{"/nJohn_Q_Smith"}, 0x05, 12, "John Q Smith"},
                      OverrideCase{{"/n"}, 0x05, 12, "Old Uploader"},
                      OverrideCase{{"/n" + std::string(40, 'N')}, 0x05, 12, std::string(35, 'N')},
                      OverrideCase{{"/#5", "/nAnn"}, 0x05, 5, "Ann"}));

TEST_F(RefreshTest, DKeepsTheLongDescriptionOfAPresentFile) {
  WriteGames();
  RunResult run = Refresh({"/d", "/q", "GAMES"});
  ASSERT_EQ(run.status, 0);
  // DOOM12.ZIP is the first record, so decoding from the start of the bytes finds it. The string
  // returned by ReadDir lives only to the end of this statement, so the decoding has to be done
  // within it.
  FileEntry doom =
      FileEntry(DecodeFileEntry(reinterpret_cast<const uint8_t*>(board_.ReadDir("GAMES").data())));
  EXPECT_EQ(doom.verbose_offset, 0);
  EXPECT_EQ(doom.verbose_length, Doom().verbose_length);
}

TEST_F(RefreshTest, MissingFileIsAnnouncedButNotShown) {
  board_.WriteDir("GAMES", {Tetris()});
  RunResult run = Refresh({"/a", "/d", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesProgress + "\r\n1 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(WentOffline(Tetris()))));
  // A missing file is no reason to leave a record out: it is listed with its stored size, because
  // the record is validated.
  EXPECT_EQ(Announcement(), kAnnounceHeader + kGamesSection + kTetrisAnnounced + kSectionEnd);
}

// Refresh sets the offline flag but does not clear it, even though the file is found and its size,
// date and points are taken. The stored record already has the flag that /H adds, so /F makes the
// only other change.
TEST_F(RefreshTest, OfflineStaysWhenTheFileIsBack) {
  FileEntry stored = Doom();
  stored.flags.Add(Flag::kOffline);
  board_.WriteDir("GAMES", {stored});
  board_.PutFile("GAMES", "DOOM12.ZIP", 5000, kFileTime);
  RunResult run = Refresh({"/d", "/H", "/F", "GAMES"});
  EXPECT_EQ(run.status, 0);
  FileEntry expected = Refreshed(stored, 5000, 2);
  expected.flags.Add(Flag::kFree);
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(expected)));
  EXPECT_NE(run.output.find("06-15-2001  Val Off Hat Free \r\n"), std::string::npos) << run.output;
}

TEST_F(RefreshTest, UnvalidatedOnlyPassesOverValidatedRecordsButCountsThem) {
  WriteGames();
  RunResult run = Refresh({"/v", "/a", "/d", "GAMES"});
  EXPECT_EQ(run.status, 0);
  // The count takes in the two records passed over as well as the one handled, hence 3.
  EXPECT_EQ(run.output, kBanner + kGamesProgress + kNewGameShown + "\r\n3 Files refreshed\r\n");
  // DOOM12.ZIP is on disk and TETRIS.ARJ is not: neither record changed.
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("GAMES"),
                  board::DirectoryBytes({Doom(), Tetris(), Refreshed(NewGame(), 20480, 10)})));
  // Only an unvalidated record was handled, so no entry: the file is gone.
  EXPECT_FALSE(AnnouncementLeft());
}

TEST_F(RefreshTest, UnvalidatedOnlyWritesOnlyTheRecordsItHandles) {
  WriteGames();
  RealDisk real;
  FaultyDisk disk(real);  // no fault planned: it notes where writes land
  RunResult run = Refresh({"/v", "/d", "/q", "GAMES"}, disk);
  EXPECT_EQ(run.status, 0);
  // The log holds one write, at 2 x 150 = 300, the start of the third record. The validated
  // records are not even written back unchanged.
  EXPECT_EQ(disk.WriteOffsetsIn("GAMES.DIR"), std::vector<int64_t>{300});
}

TEST_F(RefreshTest, ARecordThatComesOutAsItWasIsNotWrittenAgain) {
  WriteGames();
  // The first run brings the records to their settled state: sizes taken, downloads at 0,
  // TETRIS.ARJ offline. Only from there on can a run find nothing to change.
  ASSERT_EQ(Refresh({"/d", "/q", "GAMES"}).status, 0);
  const std::string refreshed = board_.ReadDir("GAMES");
  RealDisk real;
  {
    // Nothing changed on disk: no record is written, present or missing.
    FaultyDisk disk(real);
    // A new FaultyDisk for each block starts with an empty log, so writes of one run are not
    // counted in the next.
    RunResult again = Refresh({"/d", "/q", "GAMES"}, disk);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(disk.WriteOffsetsIn("GAMES.DIR"), std::vector<int64_t>{});
    EXPECT_EQ(board_.ReadDir("GAMES"), refreshed);
  }
  {
    // One file changed: its record alone is written.
    board_.PutFile("GAMES", "NEWGAME.LZH", 30720, kFileTime);
    FaultyDisk disk(real);
    EXPECT_EQ(Refresh({"/d", "/q", "GAMES"}, disk).status, 0);
    EXPECT_EQ(disk.WriteOffsetsIn("GAMES.DIR"), std::vector<int64_t>{300});
    // The first 300 bytes are the two records before the changed one.
    EXPECT_EQ(board_.ReadDir("GAMES").substr(0, 300), refreshed.substr(0, 300));
  }
}

// With no name, the area's path alone is left, and that names a directory. It must count as a
// missing file, not as something found.
TEST_F(RefreshTest, RecordWithEmptyNameGoesOffline) {
  FileEntry nameless = board::MakeEntry("", 777, "No name at all");
  board_.WriteDir("GAMES", {nameless});
  RunResult run = Refresh({"/d", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesProgress + "\r\n1 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(WentOffline(nameless))));
}

// Names that would reach out of the area's directory are never found, even
// with a real file where they lead.
class RefreshHiddenNameTest : public RefreshTest,
                              public ::testing::WithParamInterface<std::string> {};

TEST_P(RefreshHiddenNameTest, CountsAsMissing) {
  ::mkdir((board_.dir / "FILES/GAMES/a").c_str(), 0755);
  // Real files are put where "a/b" and "../x" lead, so these cases fail if the name is simply
  // joined to the path and looked up.
  board_.PutFile("GAMES", "a/b", 5000, kFileTime);
  board_.PutFile("", "x", 5000, kFileTime);  // FILES/x, where "../x" leads
  FileEntry stored = board::MakeEntry(GetParam(), 123, "Reaching out");
  board_.WriteDir("GAMES", {stored});
  RunResult run = Refresh({"/d", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesProgress + "\r\n1 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(WentOffline(stored))));
}

INSTANTIATE_TEST_SUITE_P(Names, RefreshHiddenNameTest,
                         ::testing::Values("../x", "..\\x", "a/b", "a\\b", "..", ".", "C:X",
                                           "a:b"));

// It is not enough that something of that name exists. A directory must not lend the record its
// size or date.
TEST_F(RefreshTest, DirectoryInPlaceOfAFileCountsAsMissing) {
  ::mkdir((board_.dir / "FILES/GAMES/DOOM12.ZIP").c_str(), 0755);
  board_.WriteDir("GAMES", {Doom()});
  RunResult run = Refresh({"/d", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesProgress + "\r\n1 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(WentOffline(Doom()))));
}

// The record, the file on disk and the usual spelling all differ in case. The match is by letters
// only, and the record keeps its name as stored.
TEST_F(RefreshTest, FileNamesMatchInAnyCase) {
  FileEntry stored = Doom();
  stored.name = "doom12.zip";
  board_.WriteDir("GAMES", {stored});
  board_.PutFile("GAMES", "Doom12.Zip", 5000, kFileTime);
  RunResult run = Refresh({"/d", "/q", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(Refreshed(stored, 5000, 2))));
}

// Options without an area count as naming none, so both argument lists must behave alike.
class RefreshNoAreaTest : public RefreshTest,
                          public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(RefreshNoAreaTest, PrintsNothingAndRemovesTheAnnouncement) {
  WriteGames();
  std::string before = board_.ReadDir("GAMES");
  // The old contents must not outlive the run, even when there is no area to refresh.
  board::WriteFile(AnnouncementPath(), "left by an earlier run\r\n");
  RealDisk real;
  FaultyDisk disk(real);  // no fault planned: a log of every operation
  RunResult run = Refresh(GetParam(), disk);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner);
  // The announcement is opened and then removed although nothing is refreshed, while no directory
  // file is opened at all.
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen, "QFX-ANNOUNCE.TXT"), 1) << disk.LogText();
  EXPECT_EQ(disk.CountOf(DiskOp::kRemove, "QFX-ANNOUNCE.TXT"), 1) << disk.LogText();
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen, ".DIR"), 0) << disk.LogText();
  EXPECT_FALSE(AnnouncementLeft());
  EXPECT_EQ(board_.ReadDir("GAMES"), before);
}

INSTANTIATE_TEST_SUITE_P(Arguments, RefreshNoAreaTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"/a", "/d", "/q"}));

TEST_F(RefreshTest, UnknownAreaIsNamedAsTyped) {
  board_.WriteDir("GAMES", std::string());
  // "gamesXYZW" is cut to GAMESXYZ, which is still not GAMES, so a longer name does not match on
  // its beginning. An unknown name is reported and skipped: the next one is still handled and the
  // exit status stays 0.
  RunResult run = Refresh({"nosuch", "NoSuchLongName", "gamesXYZW", "games"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner +
                            "nosuch does not exist as a file area\r\n"
                            "NoSuchLongName does not exist as a file area\r\n"
                            "gamesXYZW does not exist as a file area\r\n" +
                            kGamesProgress + "\r\n0 Files refreshed\r\n");
  EXPECT_FALSE(AnnouncementLeft());
}

// The name is upper-cased and cut to 8 for the look-up, and shown so.
class RefreshAreaNameTest
    : public RefreshTest,
      public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

// Empty directory files are enough here, since the text under test is printed before any record is
// read.
TEST_P(RefreshAreaNameTest, ProgressShowsTheNameAsLookedUp) {
  board_.WriteDir("GAMES", std::string());
  board_.WriteDir("LONGAREA", std::string());
  RunResult run = Refresh({GetParam().first});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + GetParam().second + "\r\n0 Files refreshed\r\n");
}

// "LongAreaXYZ" becomes LONGAREAXYZ and then, cut to 8, LONGAREA, which is in the catalogue.
INSTANTIATE_TEST_SUITE_P(
    Names, RefreshAreaNameTest,
    ::testing::Values(std::pair<std::string, std::string>{"games", kGamesProgress},
                      std::pair<std::string, std::string>{"gAmEs", kGamesProgress},
                      std::pair<std::string, std::string>{"longarea", "LONGAREA FILES\\LONG\\ - "},
                      std::pair<std::string, std::string>{"LongAreaXYZ",
                                                          "LONGAREA FILES\\LONG\\ - "}));

// No records is not an error: the count line still appears, and the file stays empty.
TEST_F(RefreshTest, EmptyDirectoryFile) {
  board_.WriteDir("GAMES", std::string());
  RunResult run = Refresh({"GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesProgress + "\r\n0 Files refreshed\r\n");
  EXPECT_EQ(board_.ReadDir("GAMES"), "");
}

TEST_F(RefreshTest, QuietShowsOnlyProgressAndCount) {
  WriteGames();
  board_.WriteDir("UTILS", std::string());
  // The options stand after GAMES yet apply to it too, so they are all collected before the first
  // area is handled.
  RunResult run = Refresh({"GAMES", "/q", "/d", "UTILS"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesProgress + "\r\n3 Files refreshed\r\n" +
                            "UTILS FILES\\UTILS\\ - \r\n0 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"),
                          board::DirectoryBytes({Refreshed(Doom(), 5000, 2), WentOffline(Tetris()),
                                                 Refreshed(NewGame(), 20480, 10)})));
}

TEST_F(RefreshTest, TrailingFragmentIsLeftAlone) {
  // Fewer bytes than a record's 150, so they are neither counted nor read as one. They must still
  // be there, unchanged, behind the rewritten records.
  std::string fragment(70, 'Z');
  board_.WriteDir("GAMES", board::DirectoryBytes({Doom(), Tetris()}) + fragment);
  board_.PutFile("GAMES", "DOOM12.ZIP", 5000, kFileTime);
  RunResult run = Refresh({"/d", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesProgress + kDoomShown + "\r\n2 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(
      board_.ReadDir("GAMES"),
      board::DirectoryBytes({Refreshed(Doom(), 5000, 2), WentOffline(Tetris())}) + fragment));
}

// WriteGames is not called, so the area is in the catalogue but has no directory file. The
// progress text is printed before the open, which is why the error follows it on the same line.
TEST_F(RefreshTest, MissingDirectoryFileStopsWith2AfterTheProgressText) {
  RunResult run = Refresh({"/d", "GAMES"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress + "Runtime error 002 at open DIRS\\GAMES.DIR.\r\n");
  // Stopped before the removal: the header stays.
  EXPECT_EQ(Announcement(), kAnnounceHeader);
}

TEST_F(RefreshTest, ReadOnlyDirectoryFileStopsWith5BeforeAnyChange) {
  WriteGames();
  std::string before = board_.ReadDir("GAMES");
  // The file could still be read, but it is opened for writing from the start. The run therefore
  // fails at the open, before it has handled a record.
  ASSERT_EQ(::chmod(board_.DirPath("GAMES").c_str(), 0444), 0);
  RunResult run = Refresh({"/d", "GAMES"});
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress + "Runtime error 005 at open DIRS\\GAMES.DIR.\r\n");
  EXPECT_EQ(board_.ReadDir("GAMES"), before);
}

// UTILS has no directory file. Work on GAMES is finished by then and is not undone. The
// announcement already has the heading for UTILS, because that is written before the directory
// file is opened.
TEST_F(RefreshTest, EarlierAreasKeepTheirRecordsWhenALaterOneFails) {
  WriteGames();
  RunResult run = Refresh({"/a", "/d", "/q", "GAMES", "UTILS"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress + "\r\n3 Files refreshed\r\n" +
                "UTILS FILES\\UTILS\\ - Runtime error 002 at open DIRS\\UTILS.DIR.\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"),
                          board::DirectoryBytes({Refreshed(Doom(), 5000, 2), WentOffline(Tetris()),
                                                 Refreshed(NewGame(), 20480, 10)})));
  EXPECT_EQ(Announcement(), kAnnounceHeader + kGamesSection + kDoomAnnounced + kTetrisAnnounced +
                                kSectionEnd + "\r\nDisk Utilities has been refreshed.\r\n" + kRule +
                                "\r\n\r\n");
}

// The two outputs choose differently: the display shows files that are present, validated or not,
// while the announcement lists validated records, present or missing. Hence NEWGAME.LZH is only in
// the first and TETRIS.ARJ only in the second.
TEST_F(RefreshTest, AnnouncementListsValidatedRecordsWithTheirAddedDate) {
  WriteGames();
  RunResult run = Refresh({"/a", "/d", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress + kDoomShown + kNewGameShown + "\r\n3 Files refreshed\r\n");
  // Added 03-22-1994, file dated 06-15-2001: the announcement gives the former.
  EXPECT_EQ(Announcement(),
            kAnnounceHeader + kGamesSection + kDoomAnnounced + kTetrisAnnounced + kSectionEnd);
}

// The second pass starts from records that are already refreshed and comes to the same values, so
// its output repeats the first word for word. Repeated names are not merged, whatever their case.
TEST_F(RefreshTest, AreaNamedTwiceIsRefreshedTwiceWithTwoSections) {
  WriteGames();
  RunResult run = Refresh({"/a", "/d", "GAMES", "games"});
  EXPECT_EQ(run.status, 0);
  std::string once = kGamesProgress + kDoomShown + kNewGameShown + "\r\n3 Files refreshed\r\n";
  EXPECT_EQ(run.output, kBanner + once + once);
  std::string section = kGamesSection + kDoomAnnounced + kTetrisAnnounced + kSectionEnd;
  EXPECT_EQ(Announcement(), kAnnounceHeader + section + section);
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"),
                          board::DirectoryBytes({Refreshed(Doom(), 5000, 2), WentOffline(Tetris()),
                                                 Refreshed(NewGame(), 20480, 10)})));
}

TEST_F(RefreshTest, AreaPathLongerThan50IsShownCutButSearchedWhole) {
  // The path is 68 characters long. The file lies below the full path, so a search with the 50
  // shown would report it missing.
  std::string path = "FILES\\" + std::string(30, 'D') + "\\" + std::string(30, 'E') + "\\";
  ::mkdir((board_.dir / ("FILES/" + std::string(30, 'D'))).c_str(), 0755);
  ::mkdir((board_.dir / ("FILES/" + std::string(30, 'D') + "/" + std::string(30, 'E'))).c_str(),
          0755);
  board::WriteFile(board_.dir / "DATA/FBASES.DAT",
                   board::CatalogueBytes({{"DEEP", "Deep Area", path}}));
  board_.WriteDir("DEEP", {Doom()});
  board_.PutFile(std::string(30, 'D') + "/" + std::string(30, 'E'), "DOOM12.ZIP", 5000, kFileTime);
  RunResult run = Refresh({"/d", "/q", "DEEP"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + "DEEP " + path.substr(0, 50) + " - \r\n1 Files refreshed\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("DEEP"), board::EntryBytes(Refreshed(Doom(), 5000, 2))));
}

TEST_F(RefreshTest, AreaPathIsAPlainPrefix) {
  // No backslash at the end of the catalogue's path: nothing is put between.
  board::WriteFile(board_.dir / "DATA/FBASES.DAT",
                   board::CatalogueBytes({{"GAMES", "Games", "FILES\\GAMES"}}));
  board_.WriteDir("GAMES", {Doom(), Tetris()});
  board_.PutFile("GAMES", "DOOM12.ZIP", 5000,
                 kFileTime);  // FILES/GAMES/DOOM12.ZIP: not what is named
  board_.PutFile("", "GAMESTETRIS.ARJ", 3000, kFileTime);  // FILES/GAMESTETRIS.ARJ: named
  RunResult run = Refresh({"/d", "/q", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES - \r\n2 Files refreshed\r\n");
  // The file inside FILES/GAMES is passed over and its record goes offline, while the joined name
  // GAMESTETRIS.ARJ is found: 3000 / 1024 / 2 = 1 point.
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("GAMES"),
                  board::DirectoryBytes({WentOffline(Doom()), Refreshed(Tetris(), 3000, 1)})));
}

// Records with nonsense in their fields: length bytes past their room,
// negative sizes, extreme day numbers, bits 6 and 7, reserved bytes and
// junk past the texts' lengths. Refresh changes its own fields only.
class RefreshGarbageTest : public RefreshTest {
 protected:
  // Present; every length byte too large.
  static std::string Overlong() {
    // Starts from a well-formed record and overwrites single fields in the bytes, since the
    // lengths set here are larger than the fields they describe.
    std::string r = board::EntryBytes(board::MakeEntry("", 0));
    // The field has room for 12 characters, so a length of 200 has to be read as 12, which is
    // exactly GARBAGE1.ZIP. The 255 and the 99 below are likewise read as 60 and 35.
    r[at::kName] = static_cast<char>(200);
    r.replace(at::kName + 1, 12, "GARBAGE1.ZIP");
    // The validated bit, 0x01, together with bits 6 and 7, which must come through a run
    // unchanged.
    r[at::kFlags] = static_cast<char>(0xC1);
    r[at::kDescription] = static_cast<char>(255);
    r.replace(at::kDescription + 1, 60, std::string(60, 'D'));
    testkit::Poke32(r, at::kSize, -5);
    // An offset of -1 means no long text, whatever the length says; the 0xFFFF below must neither
    // be displayed nor cleared under /d.
    testkit::Poke32(r, at::kVerboseOffset, -1);
    testkit::Poke32(r, at::kPoints, INT32_MIN);
    testkit::Poke32(r, at::kDownloads, -1);
    testkit::Poke32(r, at::kEndDay, INT32_MAX);
    testkit::Poke32(r, at::kAddedDay, INT32_MIN);
    testkit::Poke32(r, at::kUploaderNumber, -7);
    r[at::kUploaderName] = static_cast<char>(99);
    r.replace(at::kUploaderName + 1, 35, std::string(35, 'U'));
    testkit::Poke32(r, at::kFileDay, INT32_MIN);
    testkit::Poke16(r, at::kVerboseLength, 0xFFFF);
    r.replace(at::kReserved, 5, "\x01\x02\x03\x04\x05");
    return r;
  }
  // Present, not validated; short texts with junk after them.
  static std::string Junky() {
    std::string r = board::EntryBytes(board::MakeEntry("", 0));
    // The name is the first 9 characters, SHORT.ZIP. The J's fill the rest of the field and must
    // survive in the record without becoming part of the name.
    r[at::kName] = 9;
    r.replace(at::kName + 1, 12, "SHORT.ZIPJJJ");
    r[at::kFlags] = 0x40;
    r[at::kDescription] = 5;
    r.replace(at::kDescription + 1, 60, "Short" + std::string(55, 'j'));
    testkit::Poke32(r, at::kSize, INT32_MAX);
    testkit::Poke32(r, at::kPoints, -1);
    testkit::Poke32(r, at::kDownloads, INT32_MIN);
    testkit::Poke32(r, at::kEndDay, 0);
    testkit::Poke32(r, at::kAddedDay, -1);
    testkit::Poke32(r, at::kUploaderNumber, 1);
    r[at::kUploaderName] = 3;
    r.replace(at::kUploaderName + 1, 35, "Bob" + std::string(32, 'b'));
    testkit::Poke32(r, at::kFileDay, INT32_MAX);
    testkit::Poke16(r, at::kVerboseLength, 7);
    r.replace(at::kReserved, 5, std::string(5, '\xFF'));
    return r;
  }
  // Missing, validated; a negative size and a name with junk after it.
  static std::string Gone() {
    std::string r = board::EntryBytes(board::MakeEntry("", 0));
    r[at::kName] = 3;
    r.replace(at::kName + 1, 12, "NOFxxxxxxxxx");
    // Validated plus bit 7. When the file is found missing, 0x02 is added and the byte becomes
    // 0x83.
    r[at::kFlags] = static_cast<char>(0x81);
    r[at::kDescription] = static_cast<char>(200);
    r.replace(at::kDescription + 1, 60, std::string(60, 'd'));
    testkit::Poke32(r, at::kSize, -100);
    testkit::Poke32(r, at::kPoints, INT32_MAX);
    testkit::Poke32(r, at::kDownloads, INT32_MAX);
    testkit::Poke32(r, at::kEndDay, INT32_MIN);
    testkit::Poke32(r, at::kAddedDay, INT32_MIN);
    testkit::Poke32(r, at::kFileDay, INT32_MAX);
    // The count of 5 is needed because the first byte is zero: taken as a C string the literal
    // would be empty, and the record would come out five bytes short.
    r.replace(at::kReserved, 5, "\x00\x7F\x80\x00\xFE", 5);
    return r;
  }

  // The files on disk carry the names as they should be read. If the junk were taken as part of
  // the second name, its record would get a size of 1 instead of 7000.
  void WriteGarbage() {
    board_.WriteDir("GAMES", Overlong() + Junky() + Gone());
    board_.PutFile("GAMES", "GARBAGE1.ZIP", 3000, kFileTime);
    board_.PutFile("GAMES", "SHORT.ZIP", 7000, kFileTime);
    board_.PutFile("GAMES", "SHORT.ZIPJJJ", 1, kFileTime);  // junk past the length names nothing
  }

  // The fields refresh sets for a present file.
  static std::string WithDiskValues(std::string r, int32_t size, int32_t points) {
    // Patches the raw bytes instead of decoding and encoding the record, so that the junk around
    // these four fields stays in the expected value.
    testkit::Poke32(r, at::kSize, size);
    testkit::Poke32(r, at::kPoints, points);
    testkit::Poke32(r, at::kDownloads, 0);
    testkit::Poke32(r, at::kFileDay, kFileDay);
    return r;
  }
  static std::string WithFlags(std::string r, uint8_t flags) {
    r[at::kFlags] = static_cast<char>(flags);
    return r;
  }
};

TEST_F(RefreshGarbageTest, HatchedRunChangesOnlyItsOwnFields) {
  WriteGarbage();
  RunResult run = Refresh({"/d", "/H", "/a", "GAMES"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress +
                "\r\nGARBAGE1.ZIP        3000 bytes     1 pts  0 dl'ed  06-15-2001  Val Hat \r\n"
                "    User #-7, " +
                std::string(35, 'U') + " on " + DayText(INT32_MIN) + "/" + DayText(INT32_MAX) +
                "\r\n    " + std::string(60, 'D') + "\r\n" +
                "\r\nSHORT.ZIP           7000 bytes     3 pts  0 dl'ed  06-15-2001  Hat \r\n"
                "    User #1, Bob on " +
                DayText(-1) + "/" + DayText(0) + "\r\n    Short\r\n" + "\r\n3 Files refreshed\r\n");
  // For the files that are present, /H adds 0x08: 0xC1 becomes 0xC9 and 0x40 becomes 0x48. The
  // missing one gets only the offline bit, so options do not reach it. 7000 / 1024 / 2 = 3 points.
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("GAMES"), WithFlags(WithDiskValues(Overlong(), 3000, 1), 0xC9) +
                                               WithFlags(WithDiskValues(Junky(), 7000, 3), 0x48) +
                                               WithFlags(Gone(), 0x83)));
  // The unvalidated SHORT.ZIP is left out. The missing NOF keeps its size of -100, which is
  // printed as it is, and its description is cut to the 60 characters there is room for.
  EXPECT_EQ(Announcement(), kAnnounceHeader + kGamesSection + "GARBAGE1.ZIP        3000 bytes   " +
                                DayText(INT32_MIN) + "\r\n" + std::string(60, 'D') + "\r\n\r\n" +
                                "NOF                 -100 bytes   " + DayText(INT32_MIN) + "\r\n" +
                                std::string(60, 'd') + "\r\n\r\n" + kSectionEnd);
}

TEST_F(RefreshGarbageTest, UploaderOverridesRewriteTheirFieldsWhole) {
  WriteGarbage();
  RunResult run = Refresh({"/d", "/q", "/#5", "/nNew_Name", "GAMES"});
  ASSERT_EQ(run.status, 0) << run.output;
  // The name goes in through PokeText, length and field together, so the overlong 99 and the old
  // junk do not remain. The underscore of /nNew_Name is a blank by now.
  auto with_uploader = [](std::string r) {
    testkit::Poke32(r, at::kUploaderNumber, 5);
    testkit::PokeText(r, at::kUploaderName, 35, "New Name");
    return r;
  };
  // The third record is missing, so it keeps its own uploader and changes only in its flags.
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("GAMES"), with_uploader(WithDiskValues(Overlong(), 3000, 1)) +
                                               with_uploader(WithDiskValues(Junky(), 7000, 3)) +
                                               WithFlags(Gone(), 0x83)));
}

TEST_F(RefreshTest, MoreThan32767RecordsAreAllRefreshedAndCountedTrue) {
  // More than the 32767 a signed 16-bit number can hold, so a count or a record index of that
  // width would go wrong here.
  constexpr int kRecords = 32770;
  FileEntry gone = board::MakeEntry("GONE.ZIP", 10);
  FileEntry last = board::MakeEntry("LAST.ZIP", 10);
  std::vector<FileEntry> entries(kRecords - 1, gone);
  // The only file on disk belongs to the very last record, which shows that the run gets to the
  // end: 8192 / 1024 / 2 = 4 points.
  entries.push_back(last);
  board_.WriteDir("GAMES", entries);
  board_.PutFile("GAMES", "LAST.ZIP", 8192, kFileTime);
  RunResult run = Refresh({"/d", "/q", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kGamesProgress + "\r\n32770 Files refreshed\r\n");
  std::vector<FileEntry> expected(kRecords - 1, WentOffline(gone));
  expected.push_back(Refreshed(last, 8192, 4));
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes(expected)));
}

// A write that fails part way: the records before it are rewritten, the
// rest are as they were, and nothing more happens.
std::string FaultName(FaultKind kind) {
  // The result becomes part of a test's name, so it has to consist of letters, digits or
  // underscores and differ for each kind in the suite.
  switch (kind) {
    case FaultKind::kWriteError: return "WriteError";
    case FaultKind::kShortWrite: return "ShortWrite";
    case FaultKind::kSeekError: return "SeekError";
    default: return "Other";
  }
}

class RefreshFaultTest : public RefreshTest {
 protected:
  // Four records, so that a failure at the third leaves two finished before it and one untouched
  // behind it. The stored size of 1 ensures that each record changes and therefore needs a write.
  static std::vector<FileEntry> Stored() {
    std::vector<FileEntry> entries;
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"})
      entries.push_back(board::MakeEntry(name, 1));
    return entries;
  }
  // The area names the directory file, and sub is the folder below FILES that receives one
  // 4096-byte file for each record.
  void WriteArea(const std::string& area, const std::string& sub) {
    board_.WriteDir(area, Stored());
    for (const FileEntry& e : Stored()) board_.PutFile(sub, e.name, 4096, kFileTime);
  }
  static FileEntry Done(const FileEntry& e) { return Refreshed(e, 4096, 2); }
  // The name is padded to 16 columns and the size to 8. These records have no description, so the
  // blank line follows at once.
  static std::string Announced(const FileEntry& e) {
    return e.name + std::string(16 - e.name.size(), ' ') + "    4096 bytes   03-22-1994\r\n\r\n";
  }
};

class RefreshWriteFaultTest : public RefreshFaultTest,
                              public ::testing::WithParamInterface<FaultKind> {};

TEST_P(RefreshWriteFaultTest, StopsWith101KeepingEarlierRecords) {
  WriteArea("GAMES", "GAMES");
  std::vector<FileEntry> s = Stored();
  RealDisk real;
  FaultyDisk disk(real);
  // Each changed record is one write, so the third write belongs to C.ZIP. The 75 is half a record
  // and matters only for the short write.
  disk.FailNth(DiskOp::kWrite, "GAMES.DIR", 3, Fault{GetParam(), 0, size_t{75}});
  RunResult run = Refresh({"/a", "/d", "/q", "GAMES"}, disk);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress + "Runtime error 101 at write DIRS\\GAMES.DIR.\r\n");
  // Only a short write leaves a mark on the third record: its first 75 bytes are new and the other
  // 75 old. After the other two faults it is wholly as it was.
  std::string third = board::EntryBytes(s[2]);
  if (GetParam() == FaultKind::kShortWrite)
    third = board::EntryBytes(Done(s[2])).substr(0, 75) + third.substr(75);
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({Done(s[0]), Done(s[1])}) +
                                                       third + board::EntryBytes(s[3])));
  // Nothing is announced past the failure, and nothing is removed.
  EXPECT_EQ(Announcement(), kAnnounceHeader + kGamesSection + Announced(s[0]) + Announced(s[1]));
}

INSTANTIATE_TEST_SUITE_P(Faults, RefreshWriteFaultTest,
                         ::testing::Values(FaultKind::kWriteError, FaultKind::kShortWrite,
                                           FaultKind::kSeekError),
                         [](const ::testing::TestParamInfo<FaultKind>& info) {
                           return FaultName(info.param);
                         });

TEST_F(RefreshFaultTest, FailureInTheSecondAreaKeepsTheFirstWhole) {
  WriteArea("GAMES", "GAMES");
  WriteArea("UTILS", "UTILS");
  std::vector<FileEntry> s = Stored();
  RealDisk real;
  FaultyDisk disk(real);
  // The first write to the second area fails, so none of its records may change, while GAMES was
  // already complete and counted.
  disk.FailNth(DiskOp::kWrite, "UTILS.DIR", 1);
  RunResult run = Refresh({"/d", "/q", "GAMES", "UTILS"}, disk);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress + "\r\n4 Files refreshed\r\n" +
                "UTILS FILES\\UTILS\\ - Runtime error 101 at write DIRS\\UTILS.DIR.\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"),
                          board::DirectoryBytes({Done(s[0]), Done(s[1]), Done(s[2]), Done(s[3])})));
  EXPECT_TRUE(SameRecords(board_.ReadDir("UTILS"), board::DirectoryBytes(s)));
}

TEST_F(RefreshFaultTest, FailedReadStopsWith100ChangingNothing) {
  WriteArea("GAMES", "GAMES");
  RealDisk real;
  FaultyDisk disk(real);
  // The first read of the directory file fails, so there is no record to work on and nothing can
  // have been written. Read errors stop the run with 100, write errors with 101.
  disk.FailNth(DiskOp::kRead, "GAMES.DIR", 1);
  RunResult run = Refresh({"/d", "/q", "GAMES"}, disk);
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress + "Runtime error 100 at read DIRS\\GAMES.DIR.\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes(Stored())));
}

}  // namespace
}  // namespace qfx
