/*
 * Runs the `add` command in process against a temporary board directory and compares its exit
 * status, console text, standard error and the bytes of the files it leaves. A typical test
 * uploads files of known size and date, writes a FILES.BBS list or a QFX-ADD.CFG, runs the command
 * on a fixed date, and builds the expected records with Fresh. It then changes just the fields
 * that its options or configuration affect. Shown, Announced and Section build the expected text
 * apart from the command's own code. Tests that loop over cases reuse one board, so each turn must
 * first put back what the last run consumed, above all the list, which a complete import deletes.
 */
#include "commands/add.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/real_disk.h"
#include "store/day_number.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/faulty_disk.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::kBanner;
using testkit::RunInProcess;
using testkit::RunResult;
using testkit::TempDir;

// Section places this rule twice, before and after its entries, so a section without entries shows
// two rules with an empty line between them.
const std::string kRule = "----------------------------------------------------------------------";
// First line of the announcement file. Runs that stop early leave a file holding exactly this
// text, which the missing-configuration and read-only tests check.
const std::string kHeader = "QFX v0.42 processed these file(s).\r\n";

// The run date and what it makes of the record dates.
constexpr CivilDate kToday{6, 15, 2024};
// Every uploaded file is stamped with this day.
constexpr int kFileYear = 1994, kFileMonth = 3, kFileDay = 1;

// Count line of an area whose list left nothing over; the same run must then have removed
// FILES.BBS. The wording does not change for a single record: a count of 1 gives "1 Files added".
std::string Counted(int count) {
  return std::to_string(count) + " Files added, deleting FILES.BBS\r\n";
}

// The count line when `kept` lines of the list did not become records.
std::string CountedKept(int count, int kept) {
  // `kept` counts lines of text, not uploads: continuation lines count, empty lines do not. An
  // orphan line plus a missing file with two continuation lines gives 4.
  return std::to_string(count) + " Files added, FILES.BBS kept: " + std::to_string(kept) +
         " lines not imported\r\n";
}

// An upload list line: the name in columns 1 to 14, the description from 15.
std::string ListLine(const std::string& name, const std::string& description = "") {
  std::string line = name;
  // Padding also guarantees a blank after a short name when there is no description, and without
  // that blank the line would make no record. A name of 14 characters or more gets no padding, so
  // a caller that needs such a name writes the line by hand.
  if (line.size() < 14) line.append(14 - line.size(), ' ');
  return line + description + "\r\n";
}

// A record as the import builds it with no option in force.
FileEntry Fresh(const std::string& name, int32_t size, const std::string& description = "",
                int kb_per_point = 2) {
  FileEntry entry;
  entry.name = name;
  entry.flags.Add(Flag::kValidated);
  entry.flags.Add(Flag::kHatched);
  entry.description = description;
  entry.size = size;
  // Offset -1 together with length 0 stands for a record without a long description. Tests that
  // expect one set both fields, because 0 is a real offset, that of the first text in VERBOSE.DAT.
  entry.verbose_offset = -1;
  // Both divisions drop the remainder: 1048575 bytes give 1023 whole kilobytes and then 511 points
  // at 2 kb per point. A `kb_per_point` of 0 must not be passed here; the test for that setting
  // fills in the points itself.
  entry.points = size / 1024 / kb_per_point;
  entry.downloads = 0;
  // The end date is the last day of the fifth year after the run date, whatever the month:
  // 06-15-2024 gives 12-31-2029.
  entry.end_day = DayFromDate(12, 31, kToday.year + 5);
  entry.added_day = DayFromDate(kToday.month, kToday.day, kToday.year);
  entry.uploader_number = 1;
  entry.uploader_name = "Sysop";
  entry.file_day = DayFromDate(kFileMonth, kFileDay, kFileYear);
  entry.verbose_length = 0;
  return entry;
}

// The console text of one shown record, laid out here independently.
std::string Shown(const FileEntry& e) {
  // Each word brings its own trailing blank, so a line with flags ends in a blank before the line
  // end, as in "Val Hat ". The order of the tests below is the order on screen and must stay as it
  // is.
  std::string words;
  if (e.flags.Has(Flag::kValidated)) words += "Val ";
  if (e.flags.Has(Flag::kOffline)) words += "Off ";
  if (e.flags.Has(Flag::kResume)) words += "Res ";
  if (e.flags.Has(Flag::kHatched)) words += "Hat ";
  if (e.flags.Has(Flag::kProtected)) words += "Pro ";
  if (e.flags.Has(Flag::kFree)) words += "Free ";
  char text[512];
  // The name fills 16 columns and the size is set right in 8, so 3000 bytes after GAME1.TXT comes
  // out with 11 blanks between them. The second line gives the day the record was added and then
  // its end day; the file's own day stands on the first line.
  std::snprintf(text, sizeof text,
                "\r\n%-16s%8d bytes  %4d pts  %d dl'ed  %s  %s\r\n    User #%d, %s on %s/%s\r\n",
                e.name.c_str(), e.size, e.points, e.downloads, DayText(e.file_day).c_str(),
                words.c_str(), e.uploader_number, e.uploader_name.c_str(),
                DayText(e.added_day).c_str(), DayText(e.end_day).c_str());
  std::string shown = text;
  // A record without a description has no third line at all, not an empty one.
  if (!e.description.empty()) shown += "    " + e.description + "\r\n";
  return shown;
}

// One announcement entry, laid out here independently.
std::string Announced(const std::string& name, int64_t size, const std::string& description = "") {
  char line[128];
  // The date printed is the run date, not the file's own day. Width 8 is a minimum: a size of nine
  // digits takes nine columns and pushes the rest of the line one to the right.
  std::snprintf(line, sizeof line, "%-16s%8lld bytes   %02d-%02d-%04d\r\n", name.c_str(),
                static_cast<long long>(size), kToday.month, kToday.day, kToday.year);
  std::string text = line;
  if (!description.empty()) text += description + "\r\n";
  // The empty line closes each entry whether or not it has a description. A long description
  // belongs just before it, which is why the ZIP test inserts its text two characters from the
  // end.
  return text + "\r\n";
}

// Starts with a line end and finishes with an empty line, so two sections in a row stand two empty
// lines apart. `entries` must already carry its own line ends, as Announced gives them.
std::string Section(const std::string& title, const std::string& entries) {
  return "\r\n" + title + " has NEW file(s).\r\n" + kRule + "\r\n\r\n" + entries + kRule +
         "\r\n\r\n";
}

// Gives a file its modification time at noon, local time, of a day.
void Stamp(const std::string& path, int year, int month, int day) {
  // mktime counts years from 1900 and months from 0, so 1994 and 3 become 94 and 2. A negative
  // tm_isdst leaves it to the library to decide whether summer time holds on that day, and noon
  // stays well away from either midnight.
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  time_t t = std::mktime(&tm);
  struct timespec times[2] = {{t, 0}, {t, 0}};
  // A failed assertion leaves just this helper, and the calling test goes on. Stamping has to be
  // the last step on a file, since a later write or resize would set the modification time to the
  // present.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Writes a ZIP archive holding the given members, with libarchive.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& members) {
  // Members go in the order given, which lets a test place another file ahead of FILE_ID.DIZ.
  struct archive* zip = archive_write_new();
  ASSERT_EQ(archive_write_set_format_zip(zip), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(zip, path.c_str()), ARCHIVE_OK);
  for (const auto& [name, text] : members) {
    struct archive_entry* entry = archive_entry_new();
    // The entry has to be described, its size included, before archive_write_header takes it; the
    // data is written after that.
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(text.size()));
    ASSERT_EQ(archive_write_header(zip, entry), ARCHIVE_OK);
    ASSERT_EQ(archive_write_data(zip, text.data(), text.size()),
              static_cast<la_ssize_t>(text.size()));
    archive_entry_free(entry);
  }
  // Closing writes the ZIP's central directory, so the file is complete only from here on. Callers
  // therefore read its size and stamp its date after this function returns.
  ASSERT_EQ(archive_write_close(zip), ARCHIVE_OK);
  archive_write_free(zip);
}

// A board with relative DATA\ and DIRS\ prefixes and four areas, each with
// an empty directory file and an area directory of its own.
class AddTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The area paths are given with backslashes, and the expected console lines repeat them in
    // that form, while the tests reach the same directories with forward slashes.
    board::WriteBoardFrame(dir_.path(),
                           {
                               {"GAMES", "Games and Amusements", "FILES\\GAMES\\"},
                               {"UTILS", "Disk and File Utilities", "FILES\\UTILS\\"},
                               {"TEXTS", "Text Files", "FILES\\TEXTS\\"},
                               {"LONGAREA", "Long Name", "FILES\\LONG\\"},
                           },
                           2);
    // An empty store makes the first long description start at offset 0, which the expected
    // records count on.
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "");
    // The directory files must exist even though they hold nothing: for an area without one the
    // command imports no record and keeps the list.
    for (const char* area : {"GAMES", "UTILS", "TEXTS", "LONGAREA"}) WriteDir(area, {});
  }

  // Replaces QF.DAT as a whole, prefixes included. Tests that do not call it expect 2 kb per
  // point, the default of Fresh.
  void WriteSettings(uint8_t kb_per_point) {
    board::WriteFile(dir_ / "QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", kb_per_point));
  }
  // Replaces the directory file, so looping tests call it to start each turn from known records.
  // `tail` puts raw bytes behind the last record, such as a fragment shorter than a record.
  void WriteDir(const std::string& area, const std::vector<FileEntry>& entries,
                const std::string& tail = "") {
    board::WriteFile(DirPath(area), board::DirectoryBytes(entries) + tail);
  }
  std::string DirPath(const std::string& area) const { return dir_ / ("DIRS/" + area + ".DIR"); }
  std::string Dir(const std::string& area) const { return board::ReadFile(DirPath(area)); }
  std::string ListPath(const std::string& area) const {
    return dir_ / ("FILES/" + area + "/FILES.BBS");
  }
  void WriteList(const std::string& area, const std::string& text) const {
    board::WriteFile(ListPath(area), text);
  }
  bool ListExists(const std::string& area) const { return board::FileExists(ListPath(area)); }
  // The announcement lies in the board's top directory, beside QFX-ADD.CFG, not under DATA.
  std::string AnnouncementPath() const { return dir_ / "QFX-ANNOUNCE.TXT"; }

  // An uploaded file of `size` bytes (sparse) in an area directory.
  void Upload(const std::string& area, const std::string& name, int64_t size) const {
    // Growing an empty file gives it the wanted length without writing data, so a size of
    // 100000000 is cheap. The content reads as zeros, so a name such as FOO.ZIP made here is no
    // real archive. The date is set last because creating and resizing both change it.
    std::string path = dir_ / ("FILES/" + area + "/" + name);
    board::WriteFile(path, "");
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
    Stamp(path, kFileYear, kFileMonth, kFileDay);
  }

  // Takes the arguments by value because it puts the command word in front of them. Each call is a
  // complete run on the same directory, so a second call sees what the first one left.
  RunResult Add(std::vector<std::string> args) const {
    args.insert(args.begin(), "add");
    return RunInProcess(args, dir_.path(), kToday);
  }
  // With global options before the command word.
  RunResult AddWith(std::vector<std::string> globals, const std::vector<std::string>& args) const {
    // Builds the order: global options, `add`, then the command's own arguments. Options such as
    // --skip-dupes belong before the command word.
    globals.push_back("add");
    globals.insert(globals.end(), args.begin(), args.end());
    return RunInProcess(globals, dir_.path(), kToday);
  }
  // Same as the first Add but on a disk the test supplies, so that it can log operations or make
  // one fail.
  RunResult Add(std::vector<std::string> args, DiskInterface& disk) const {
    args.insert(args.begin(), "add");
    return RunInProcess(args, dir_.path(), disk, kToday);
  }

  // googletest builds a new fixture object for each test, so each starts with a directory of its
  // own. Turns of a loop inside one test share it.
  TempDir dir_;
};

// ---------------------------------------------------------------------------
// Argument mode

TEST_F(AddTest, ImportsTheListedFilesAndDeletesTheList) {
  // 3000 bytes are 2 whole kilobytes and so 1 point; 1048575 bytes are 1023 kilobytes and so 511
  // points.
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("GAMES", "GAME2.DAT", 1048575);
  // The second name is listed in lower case, yet the record and the console must show GAME2.DAT.
  WriteList("GAMES", ListLine("GAME1.TXT", "First game") + ListLine("game2.dat", "Second"));

  RunResult run = Add({"GAMES"});

  EXPECT_EQ(run.status, 0);
  // Spelled out in full instead of built with Shown, so a mistake shared by Shown and the command
  // cannot hide here.
  EXPECT_EQ(run.output,
            kBanner +
                "GAMES FILES\\GAMES\\ - \r\n"
                "\r\n"
                "GAME1.TXT           3000 bytes     1 pts  0 dl'ed  03-01-1994  Val Hat \r\n"
                "    User #1, Sysop on 06-15-2024/12-31-2029\r\n"
                "    First game\r\n"
                "\r\n"
                "GAME2.DAT        1048575 bytes   511 pts  0 dl'ed  03-01-1994  Val Hat \r\n"
                "    User #1, Sysop on 06-15-2024/12-31-2029\r\n"
                "    Second\r\n"
                "\r\n"
                "2 Files added, deleting FILES.BBS\r\n");
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("GAME1.TXT", 3000, "First game")) +
                              board::EntryBytes(Fresh("GAME2.DAT", 1048575, "Second")));
  EXPECT_FALSE(ListExists("GAMES"));
  // Neither upload is an archive and the list has no continuation lines, so nothing may be added
  // to the store of long descriptions. Without /a no announcement file may remain either.
  EXPECT_EQ(board::ReadFile(dir_ / "DATA/VERBOSE.DAT"), "");
  EXPECT_FALSE(board::FileExists(AnnouncementPath()));
  // The files themselves stay where they are.
  EXPECT_TRUE(board::FileExists(dir_ / "FILES/GAMES/GAME1.TXT"));
}

TEST_F(AddTest, UploaderComesFromTheOverridesOrIsSysop) {
  // A number that is zero, negative or left out falls back to 1, and an empty name to Sysop. A
  // dollar sign makes the number hexadecimal, so $10 is 16. Underscores in the name become blanks,
  // and a name of 40 characters is cut to 35.
  struct Case {
    std::vector<std::string> options;
    int32_t number;
    std::string name;
  } cases[] = {
      {{}, 1, "Sysop"},
      {{"/#0"}, 1, "Sysop"},
      {{"/#"}, 1, "Sysop"},
      {{"/#-5"}, 1, "Sysop"},
      {{"/#42"}, 42, "Sysop"},
      {{"/#$10"}, 16, "Sysop"},
      {{"/n"}, 1, "Sysop"},
      {{"/nJane_Doe"}, 1, "Jane Doe"},
      {{"/nJane_Doe", "/#42"}, 42, "Jane Doe"},
      {{"/n" + std::string(40, 'x')}, 1, std::string(35, 'x')},
  };
  Upload("GAMES", "GAME1.TXT", 2048);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    // The previous turn imported the whole list and so deleted it; without this line the command
    // would find nothing to add and the old record would stay.
    WriteList("GAMES", ListLine("GAME1.TXT"));
    std::vector<std::string> args = c.options;
    args.push_back("GAMES");
    args.push_back("/q");
    ASSERT_EQ(Add(args).status, 0);
    FileEntry expected = Fresh("GAME1.TXT", 2048);
    expected.uploader_number = c.number;
    expected.uploader_name = c.name;
    // The same name each time: the record is replaced in place.
    EXPECT_EQ(Dir("GAMES"), board::EntryBytes(expected));
  }
}

TEST_F(AddTest, OptionsSetFlagsAndPoints) {
  // The /p value replaces the points worked out from the size, and the last /p counts. It is taken
  // as a signed 16-bit number: 40000 becomes -25536, which ends up as 0, and 70000 becomes 70000 -
  // 65536 = 4464. A /p without a number gives 0.
  struct Case {
    std::vector<std::string> options;
    bool validated;
    bool free;
    int32_t points;
  } cases[] = {
      {{}, true, false, 511},            // 1,048,575 bytes at 2 kb per point
      {{"/U"}, false, false, 511},       //
      {{"/F"}, true, true, 511},         //
      {{"/U", "/F"}, false, true, 511},  //
      {{"/p"}, true, false, 0},          //
      {{"/p0"}, true, false, 0},         //
      {{"/p7"}, true, false, 7},         //
      {{"/p40000"}, true, false, 0},     // negative as 16 bits
      {{"/p70000"}, true, false, 4464},  // low 16 bits
      {{"/p7", "/p9"}, true, false, 9},  //
  };
  Upload("GAMES", "BIG.TXT", 1048575);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    WriteList("GAMES", ListLine("BIG.TXT", "Big"));
    std::vector<std::string> args = {"GAMES", "/q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Add(args).status, 0);
    FileEntry expected = Fresh("BIG.TXT", 1048575, "Big");
    // Fresh sets both kValidated and kHatched. /U takes away the first alone, so the hatched flag
    // must still be there.
    if (!c.validated) expected.flags.Remove(Flag::kValidated);
    if (c.free) expected.flags.Add(Flag::kFree);
    expected.points = c.points;
    EXPECT_EQ(Dir("GAMES"), board::EntryBytes(expected));
  }
}

TEST_F(AddTest, PointsFollowKilobytesPerPoint) {
  // Remainders are dropped twice: 2047 bytes are 1 kilobyte, and 1 / 2 is 0 points. With 255 kb
  // per point, 1023 / 255 gives 4. The two sizes around 1048576 show the step from 511 to 512.
  struct Case {
    uint8_t kb_per_point;
    int32_t size;
    int32_t points;
  } cases[] = {
      {2, 1048575, 511},  {2, 1048576, 512},  {2, 2047, 0},
      {1, 1048575, 1023}, {0, 1048575, 1023},  // taken as 1
      {3, 1048575, 341},  {255, 1048575, 4},  {2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kb " << int{c.kb_per_point} << " size " << c.size);
    // Settings, upload and list are all written again before each run, since the size and the
    // divisor both change from case to case.
    WriteSettings(c.kb_per_point);
    Upload("GAMES", "F.TXT", c.size);
    WriteList("GAMES", ListLine("F.TXT"));
    ASSERT_EQ(Add({"GAMES", "/q"}).status, 0);
    FileEntry expected = Fresh("F.TXT", c.size);
    // Fresh was called with its default divisor, so its points are replaced by the value from the
    // table. Passing the setting on to Fresh would divide by zero in the case of 0.
    expected.points = c.points;
    EXPECT_EQ(Dir("GAMES"), board::EntryBytes(expected));
  }
}

TEST_F(AddTest, UnvalidatedRecordsAreShownWithTheirFlags) {
  // 5000 bytes are 4 whole kilobytes, which at 2 kb per point give 2 points.
  Upload("GAMES", "HIDDEN.TXT", 5000);
  WriteList("GAMES", ListLine("HIDDEN.TXT", "Not yet checked"));

  RunResult run = Add({"GAMES", "/U", "/F"});

  // "Val" is missing and "Free" comes after "Hat", which shows that the words follow a fixed order
  // and not the order of the options.
  EXPECT_EQ(run.output,
            kBanner +
                "GAMES FILES\\GAMES\\ - \r\n"
                "\r\n"
                "HIDDEN.TXT          5000 bytes     2 pts  0 dl'ed  03-01-1994  Hat Free \r\n"
                "    User #1, Sysop on 06-15-2024/12-31-2029\r\n"
                "    Not yet checked\r\n"
                "\r\n"
                "1 Files added, deleting FILES.BBS\r\n");
}

TEST_F(AddTest, QuietShowsOnlyTheProgressAndCountLines) {
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("GAMES", "GAME2.TXT", 4000);
  WriteList("GAMES", ListLine("GAME1.TXT", "One") + ListLine("GAME2.TXT", "Two"));

  RunResult run = Add({"/q", "GAMES"});

  // Quiet mode drops the blocks of the single records and nothing else: the area line, the empty
  // line and the count stay. The records themselves must be stored just as in a normal run.
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + Counted(2));
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("GAME1.TXT", 3000, "One")) +
                              board::EntryBytes(Fresh("GAME2.TXT", 4000, "Two")));
}

TEST_F(AddTest, AreasAreTakenInOrderAndAnAreaNamedTwiceFindsItsListGone) {
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("UTILS", "TOOL.TXT", 1024);
  WriteList("GAMES", ListLine("GAME1.TXT"));
  WriteList("UTILS", ListLine("TOOL.TXT"));

  // The option stands after the first area yet UTILS is quiet too, so options are gathered before
  // any area is handled. The area name is matched without regard to case, and the console shows it
  // in capitals.
  RunResult run = Add({"UTILS", "/q", "games", "GAMES"});

  // The first pass over GAMES imports its list and deletes it, so the second finds none. That
  // message ends the area line itself, with no count line after it.
  EXPECT_EQ(run.output, kBanner + "UTILS FILES\\UTILS\\ - \r\n\r\n" + Counted(1) +
                            "GAMES FILES\\GAMES\\ - \r\n\r\n" + Counted(1) +
                            "GAMES FILES\\GAMES\\ - No new files to add\r\n");
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("GAME1.TXT", 3000)));
  EXPECT_EQ(Dir("UTILS"), board::EntryBytes(Fresh("TOOL.TXT", 1024)));
}

TEST_F(AddTest, LongAreaArgumentIsCutToEight) {
  // The first eight characters, "longarea", are what is looked up, and they match LONGAREA.
  RunResult run = Add({"longareaname"});
  EXPECT_EQ(run.output, kBanner + "LONGAREA FILES\\LONG\\ - No new files to add\r\n");
}

TEST_F(AddTest, UnknownAreaPrintsNothingAndLeavesTheConfigurationUnread) {
  // GAMES has an upload, a list and a valid configuration line, so a run that wrongly fell back to
  // the configuration would import something and be caught by the checks at the end.
  Upload("GAMES", "GAME1.TXT", 3000);
  WriteList("GAMES", ListLine("GAME1.TXT"));
  board::WriteFile(dir_ / "QFX-ADD.CFG", "GAMES 1 Sysop\r\n");
  board::WriteFile(AnnouncementPath(), "left by an earlier run\r\n");
  RealDisk real;
  FaultyDisk disk(real);  // no fault: it only logs

  RunResult run = Add({"NOSUCH"}, disk);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner);
  // Searches and opens are added together, so either kind of access to the configuration makes the
  // sum differ from 0.
  EXPECT_EQ(disk.CountOf(DiskOp::kFind, "QFX-ADD.CFG") + disk.CountOf(DiskOp::kOpen, "QFX-ADD.CFG"),
            0)
      << disk.LogText();
  // The announcement is opened even though no area is handled, and removed again because it got no
  // entry. That is also how the text of an earlier run disappears.
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen, "QFX-ANNOUNCE.TXT"), 1) << disk.LogText();
  EXPECT_EQ(disk.CountOf(DiskOp::kRemove, "QFX-ANNOUNCE.TXT"), 1) << disk.LogText();
  EXPECT_FALSE(board::FileExists(AnnouncementPath()));
  EXPECT_TRUE(ListExists("GAMES"));
  EXPECT_EQ(Dir("GAMES"), "");
}

TEST_F(AddTest, AreaWithoutListHasNoNewFiles) {
  // An existing record gives the test something to lose: an area without a list must leave its
  // directory file byte for byte as it was.
  FileEntry old = board::MakeEntry("OLD.ZIP", 100);
  WriteDir("GAMES", {old});
  RunResult run = Add({"GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - No new files to add\r\n");
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(old));
}

TEST_F(AddTest, ListThatIsADirectoryIsNoList) {
  ::mkdir(ListPath("GAMES").c_str(), 0755);
  RunResult run = Add({"GAMES"});
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - No new files to add\r\n");
  // The directory named FILES.BBS must survive the run; it may not be taken for a list that has
  // been used up.
  EXPECT_TRUE(std::filesystem::is_directory(ListPath("GAMES")));
}

TEST_F(AddTest, ListAndFilesAreFoundWhateverTheirCaseOnDisk) {
  // Both names on disk are in lower case, while the listed name is in capitals. The record takes
  // the form in capitals, and the file on disk keeps the name it had.
  Upload("GAMES", "game1.txt", 3000);
  board::WriteFile(dir_ / "FILES/GAMES/files.bbs", ListLine("GAME1.TXT", "One"));

  RunResult run = Add({"GAMES", "/q"});

  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + Counted(1));
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("GAME1.TXT", 3000, "One")));
  // The list has to be deleted under the name it really has on disk, not under FILES.BBS.
  EXPECT_FALSE(board::FileExists(dir_ / "FILES/GAMES/files.bbs"));
  EXPECT_TRUE(board::FileExists(dir_ / "FILES/GAMES/game1.txt"));
}

TEST_F(AddTest, EmptyListCountsNothingAndIsDeleted) {
  FileEntry old = board::MakeEntry("OLD.ZIP", 100);
  WriteDir("GAMES", {old});
  WriteList("GAMES", "");

  RunResult run = Add({"GAMES"});

  // A list that exists but is empty is handled as a list: the count line with 0 appears, not the
  // "No new files to add" message.
  EXPECT_EQ(run.output,
            kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n0 Files added, deleting FILES.BBS\r\n");
  EXPECT_FALSE(ListExists("GAMES"));
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(old));
}

// The count is the records written; a line that made none stays in the
// list, which is rewritten to hold only such lines, and standard error says
// which and why.
TEST_F(AddTest, LinesNotImportedAreKeptAndTheCountIsTheRecords) {
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("GAMES", "GAME3.TXT", 5000);
  WriteList("GAMES", ListLine("GAME1.TXT", "One") + "\r\n" + ListLine("GAME2.TXT", "Missing") +
                         "\r\n\r\n" + ListLine("GAME3.TXT", "Three") + "LONGERTHAN12.ZIP x\r\n" +
                         "NOBLANK.TXT\n");
  // The board appends to it as whoever it runs as: that stays so.
  ::chmod(ListPath("GAMES").c_str(), 0606);

  RunResult run = Add({"GAMES"});

  FileEntry one = Fresh("GAME1.TXT", 3000, "One");
  FileEntry three = Fresh("GAME3.TXT", 5000, "Three");
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n" + Shown(one) + Shown(three) +
                            "\r\n" + CountedKept(2, 3));
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(one) + board::EntryBytes(three));
  // The rewritten list drops the empty lines and ends each kept line with CR LF, so the last line
  // gains a CR it did not have before.
  EXPECT_EQ(board::ReadFile(ListPath("GAMES")),
            ListLine("GAME2.TXT", "Missing") + "LONGERTHAN12.ZIP x\r\nNOBLANK.TXT\r\n");
  EXPECT_EQ(
      run.errors,
      "qfx: warning: FILES\\GAMES\\FILES.BBS line 3: GAME2.TXT not imported: no such file in "
      "the area\n"
      "qfx: warning: FILES\\GAMES\\FILES.BBS line 7: LONGERTHAN12 not imported: the file name "
      "is longer than 12 characters\n"
      "qfx: warning: FILES\\GAMES\\FILES.BBS line 8: NOBLANK.TXT not imported: no blank "
      "after the file name\n");
  // The name with the .qfx-new suffix must not be left behind once the list has its new content.
  EXPECT_FALSE(board::FileExists(ListPath("GAMES") + ".qfx-new"));
  struct stat st;
  ASSERT_EQ(::stat(ListPath("GAMES").c_str(), &st), 0);
  // The rewritten list must carry the permission bits of the old one, 0606 here, so that other
  // users can still append to it.
  EXPECT_EQ(st.st_mode & 07777, 0606u);

  // The next run, with the missing file come in, imports what was kept.
  Upload("GAMES", "GAME2.TXT", 4000);
  // Of the three kept lines GAME2.TXT now finds its file, so one record is added and two lines
  // remain.
  run = Add({"GAMES", "/q"});
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + CountedKept(1, 2));
}

TEST_F(AddTest, BareNameLineMakesNoRecordAndIsKept) {
  Upload("GAMES", "GAME1.TXT", 3000);
  // The file exists, so the missing blank after the name is the sole reason the line makes no
  // record. ListLine would have padded the name, which is why the text is written out.
  WriteList("GAMES", "GAME1.TXT\r\n");

  RunResult run = Add({"GAMES"});

  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + CountedKept(0, 1));
  EXPECT_EQ(Dir("GAMES"), "");
  EXPECT_EQ(board::ReadFile(ListPath("GAMES")), "GAME1.TXT\r\n");
}

TEST_F(AddTest, NameCutTo12IsWhatIsLookedFor) {
  Upload("GAMES", "LONGFILENAME", 3000);  // the first 12 characters of the listed name
  WriteList("GAMES", "LONGFILENAME.TXT Cut\r\n");

  ASSERT_EQ(Add({"GAMES", "/q"}).status, 0);

  // The name takes columns 1 to 12, ".T" falls in columns 13 and 14, and the description starts at
  // column 15. That leaves "XT Cut" as its text.
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("LONGFILENAME", 3000, "XT Cut")));
}

TEST_F(AddTest, NameListedTwiceReplacesTheRecordOfTheFirstLine) {
  Upload("GAMES", "GAME1.TXT", 3000);
  WriteList("GAMES", ListLine("GAME1.TXT", "First") + ListLine("game1.txt", "Second"));

  RunResult run = Add({"GAMES"});

  // Both lines are shown and both are counted, since each wrote a record. The second went over the
  // first, so the directory file ends with one record for a count of 2.
  FileEntry first = Fresh("GAME1.TXT", 3000, "First");
  FileEntry second = Fresh("GAME1.TXT", 3000, "Second");
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n" + Shown(first) + Shown(second) +
                            "\r\n" + Counted(2));
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(second));
}

TEST_F(AddTest, ReplacedRecordKeepsNothingOfTheOldOne) {
  // Stored in lower case, with bits 6 and 7, reserved bytes and history.
  FileEntry old = board::MakeEntry("foo.zip", 999, "Old text");
  // Sets all eight flag bits. Together with the reserved bytes, the download count and the long
  // description, this leaves traces that would show if the old record were updated rather than
  // replaced.
  old.flags = FlagSet(0xC0 | 0x3F);
  old.reserved = {1, 2, 3, 4, 5};
  old.downloads = 99;
  old.verbose_offset = 10;
  old.verbose_length = 20;
  old.uploader_number = 77;
  old.uploader_name = "Somebody Else Entirely";
  // A record behind the replaced one shows that the write stays within its own slot and that
  // nothing moves.
  FileEntry after = board::MakeEntry("AFTER.ZIP", 100);
  WriteDir("GAMES", {old, after});
  Upload("GAMES", "FOO.ZIP", 3000);
  WriteList("GAMES", ListLine("FOO.ZIP", "New"));

  // FOO.ZIP holds zeros and not an archive; /d keeps the search for a FILE_ID.DIZ out of this
  // test.
  ASSERT_EQ(Add({"GAMES", "/d", "/q"}).status, 0);

  EXPECT_EQ(Dir("GAMES"),
            board::EntryBytes(Fresh("FOO.ZIP", 3000, "New")) + board::EntryBytes(after));
}

TEST_F(AddTest, OnlyTheFirstRecordOfANameIsReplaced) {
  FileEntry first = board::MakeEntry("X.TXT", 1, "first");
  FileEntry other = board::MakeEntry("OTHER.TXT", 2, "other");
  FileEntry second = board::MakeEntry("x.txt", 3, "second");
  // Filled reserved bytes make any rewriting of the second X.TXT record visible. Names match
  // without regard to case, so this record would qualify if the search went on after the first
  // match.
  second.reserved = {9, 9, 9, 9, 9};
  WriteDir("GAMES", {first, other, second});
  Upload("GAMES", "X.TXT", 3000);
  WriteList("GAMES", ListLine("X.TXT", "new"));

  ASSERT_EQ(Add({"GAMES", "/q"}).status, 0);

  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("X.TXT", 3000, "new")) +
                              board::EntryBytes(other) + board::EntryBytes(second));
}

TEST_F(AddTest, AppendGoesOverATrailingFragment) {
  FileEntry old = board::MakeEntry("OLD.ZIP", 100);
  WriteDir("GAMES", {old}, std::string(10, '\xAA'));  // 160 bytes: one record
  Upload("GAMES", "NEW.TXT", 3000);
  WriteList("GAMES", ListLine("NEW.TXT", "new"));

  ASSERT_EQ(Add({"GAMES", "/q"}).status, 0);

  // Ten bytes follow the single 150-byte record, too few for another. The new record must start at
  // offset 150, over the fragment, not at 160, or it would be read out of step.
  EXPECT_EQ(Dir("GAMES"),
            board::EntryBytes(old) + board::EntryBytes(Fresh("NEW.TXT", 3000, "new")));
}

TEST_F(AddTest, EndOfFileMarkEndsTheList) {
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("GAMES", "GAME2.TXT", 4000);
  // The mark stands at the start of a line. What follows it is neither imported nor counted as
  // kept, so the list passes as complete and is deleted along with the GAME2.TXT line behind the
  // mark.
  WriteList("GAMES", ListLine("GAME1.TXT", "One") + "\x1a" + ListLine("GAME2.TXT", "Two"));

  RunResult run = Add({"GAMES", "/q"});

  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + Counted(1));
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("GAME1.TXT", 3000, "One")));
}

// Without a directory file nothing can be imported; deleting the list
// would lose the uploads it names.
TEST_F(AddTest, ListIsKeptWhenTheDirectoryFileIsMissing) {
  // SetUp created this file, so it has to be taken away again. The upload and its list line are
  // otherwise good, which leaves the missing directory file as the only obstacle.
  std::filesystem::remove(DirPath("GAMES"));
  Upload("GAMES", "GAME1.TXT", 3000);
  std::string list = ListLine("GAME1.TXT", "One");
  WriteList("GAMES", list);

  RunResult run = Add({"GAMES", "/a"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.output,
      kBanner +
          "GAMES FILES\\GAMES\\ - \r\n\r\n0 Files added, FILES.BBS kept: no directory file\r\n");
  ASSERT_TRUE(ListExists("GAMES"));
  EXPECT_EQ(board::ReadFile(ListPath("GAMES")), list);
  // The run must not create the directory file on its own; the warning names the command that
  // does.
  EXPECT_FALSE(board::FileExists(DirPath("GAMES")));
  EXPECT_FALSE(board::FileExists(AnnouncementPath()));  // no entry was written
  EXPECT_EQ(run.errors,
            "qfx: warning: FILES\\GAMES\\FILES.BBS kept: area GAMES has no directory file "
            "DIRS\\GAMES.DIR; qfx init GAMES makes one\n");
}

TEST_F(AddTest, ListedNamesNeverReachOutsideTheAreaDirectory) {
  // A real file where each name would lead if it were joined as a path.
  board::WriteFile(dir_ / "FILES/X", "outside");  // ../x and ..\x
  ::mkdir((dir_ / "FILES/GAMES/ETC").c_str(), 0755);
  board::WriteFile(dir_ / "FILES/GAMES/ETC/PASSWD",
                   "inside a subdirectory");  // /etc/passwd after the prefix
  ::mkdir((dir_ / "FILES/GAMES/A").c_str(), 0755);
  board::WriteFile(dir_ / "FILES/GAMES/A/B", "inside a subdirectory");  // a\b
  board::WriteFile(dir_ / "FILES/GAMES/C:X", "a name with a colon");    // C:X
  board::WriteFile(dir_ / "X", "at the top");                           // C:X as drive-relative
  // Each of the first five names has a real file at the place a joined path would lead to, so
  // following one would give a record. The last two name directories. With the exit status still
  // 0, all seven lines are kept.
  WriteList("GAMES", ListLine("../x", "up") + ListLine("..\\x", "up") +
                         ListLine("/etc/passwd", "root") + ListLine("a\\b", "down") +
                         ListLine("C:X", "drive") + ListLine(".", "here") +
                         ListLine("..", "parent"));

  RunResult run = Add({"GAMES"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + CountedKept(0, 7));
  EXPECT_EQ(Dir("GAMES"), "");
  EXPECT_EQ(board::ReadFile(dir_ / "FILES/X"), "outside");
}

TEST_F(AddTest, ListOfMoreThan32767LinesCountsThemAll) {
  Upload("GAMES", "LAST.TXT", 3000);
  std::string list;
  // Names run from M0.TXT to M39999.TXT and none has a file, so the kept count must pass 32767
  // without wrapping. The one good line comes last, which shows that reading goes on to the end.
  for (int i = 0; i < 40000; ++i) list += "M" + std::to_string(i) + ".TXT  missing\r\n";
  list += ListLine("LAST.TXT", "past the 16-bit count");
  WriteList("GAMES", list);

  RunResult run = Add({"GAMES", "/q", "/d"});

  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + CountedKept(1, 40000));
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("LAST.TXT", 3000, "past the 16-bit count")));
  // The kept text is the list up to the imported line. It can be compared byte for byte because
  // the lines already end in CR LF.
  EXPECT_EQ(board::ReadFile(ListPath("GAMES")), list.substr(0, list.rfind("LAST.TXT")));
}

// A clock whose date moves on after it has been read once.
class MidnightClock : public Clock {
 public:
  // The counter is raised after the comparison, so just the first call gives New Year's Eve. A
  // read of the date before the first record would use that day up, and the test would fail.
  CivilDate Today() override {
    return reads_++ == 0 ? CivilDate{12, 31, 1999} : CivilDate{1, 1, 2000};
  }

 private:
  int reads_ = 0;
};

TEST_F(AddTest, EachRecordTakesTheDateOfItsOwnMoment) {
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("GAMES", "GAME2.TXT", 4000);
  WriteList("GAMES", ListLine("GAME1.TXT") + ListLine("GAME2.TXT"));
  RealDisk disk;
  MidnightClock clock;

  ASSERT_EQ(RunInProcess({"add", "GAMES", "/q"}, dir_.path(), disk, clock).status, 0);

  FileEntry first = Fresh("GAME1.TXT", 3000);
  first.added_day = DayFromDate(12, 31, 1999);
  // The end day follows from the same reading of the clock as the added day: 1999 + 5 gives 2004
  // and 2000 + 5 gives 2005. Two readings for one record could give it dates from different years.
  first.end_day = DayFromDate(12, 31, 2004);
  FileEntry second = Fresh("GAME2.TXT", 4000);
  second.added_day = DayFromDate(1, 1, 2000);
  second.end_day = DayFromDate(12, 31, 2005);
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(first) + board::EntryBytes(second));
}

// ---------------------------------------------------------------------------
// Lists written by hand or by Linux tools

// A record a layout gives: its name and description, and the long
// description its continuation lines make (empty: none).
struct Made {
  std::string name;
  std::string description;
  // Each continuation line ends in a single CR here, whatever line end the list used, because that
  // is how VERBOSE.DAT stores the text.
  std::string long_text = "";
};

// One list together with what it must leave behind. The label names the case in a failure message.
struct LayoutCase {
  const char* label;
  std::string list;
  std::vector<Made> records;
  std::string kept;  // the list afterwards; empty: deleted
};

TEST_F(AddTest, ListLayoutsGiveTheirRecords) {
  // Pushes the bar out to column 30, a layout with the continuation text set under the
  // descriptions.
  const std::string bar(29, ' ');
  // Text from column 15 on is taken as it stands: ONE.TXT and ten blanks fill 17 columns, so three
  // blanks stay in front of "Indented". Text that starts earlier loses the blanks or tab before
  // it. A continuation line starts with a blank or tab; a bar or plus and one blank after it are
  // dropped, so a bare plus gives an empty line. An empty line does not end the record.
  // Continuation lines stay in the list if they follow no record or a line that was not imported.
  const LayoutCase cases[] = {
      {"FixedColumns", "ONE.TXT       Doom shareware\r\n", {{"ONE.TXT", "Doom shareware"}}, ""},
      {"FixedColumnsIndented", "ONE.TXT          Indented\r\n", {{"ONE.TXT", "   Indented"}}, ""},
      {"OneSpace", "TELIX351.EXE Telix terminal\r\n", {{"TELIX351.EXE", "Telix terminal"}}, ""},
      {"Tab", "SEAWOLF2.DOC\tTab separated\n", {{"SEAWOLF2.DOC", "Tab separated"}}, ""},
      {"ContinuationWithBar",
       "ONE.TXT       Doom\r\n" + bar + "| Second line\r\n" + bar + "|Third\r\n",
       {{"ONE.TXT", "Doom", "Second line\rThird\r"}},
       ""},
      {"ContinuationWithPlus",
       "ONE.TXT  Doom\n  + More\n  +\n  + end\n",
       {{"ONE.TXT", "Doom", "More\r\rend\r"}},
       ""},
      {"ContinuationWithBlanksOnly",
       "ONE.TXT Doom\r\n\t\tby id\r\n",
       {{"ONE.TXT", "Doom", "by id\r"}},
       ""},
      {"ContinuationAcrossAnEmptyLine",
       "ONE.TXT Doom\r\n\r\n   more\r\nTWO.TXT Two\r\n",
       {{"ONE.TXT", "Doom", "more\r"}, {"TWO.TXT", "Two"}},
       ""},
      {"ContinuationFirstInTheFile",
       "   orphan\r\n   | too\r\nONE.TXT Doom\r\n",
       {{"ONE.TXT", "Doom"}},
       "   orphan\r\n   | too\r\n"},
      {"ContinuationOfAMissingFile",
       "GONE.TXT Gone\r\n  | its text\r\nONE.TXT Doom\r\n",
       {{"ONE.TXT", "Doom"}},
       "GONE.TXT Gone\r\n  | its text\r\n"},
      {"CrEnds", "ONE.TXT One\rTWO.TXT Two\r", {{"ONE.TXT", "One"}, {"TWO.TXT", "Two"}}, ""},
      {"LfEnds", "ONE.TXT One\nTWO.TXT Two\n", {{"ONE.TXT", "One"}, {"TWO.TXT", "Two"}}, ""},
      {"MixedEnds",
       "ONE.TXT One\r\nTWO.TXT Two\n  more\rTELIX351.EXE Three",
       {{"ONE.TXT", "One"}, {"TWO.TXT", "Two", "more\r"}, {"TELIX351.EXE", "Three"}},
       ""},
  };
  // GONE.TXT is left out on purpose, as the missing file of one case. One upload serves all cases
  // because an import leaves the files in place.
  for (const char* name : {"ONE.TXT", "TWO.TXT", "TELIX351.EXE", "SEAWOLF2.DOC"})
    Upload("GAMES", name, 3000);
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Directory file and store are emptied for each case, so records are appended from the start
    // and text offsets begin at 0.
    WriteDir("GAMES", {});
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "");
    WriteList("GAMES", c.list);

    RunResult run = Add({"GAMES", "/q"});

    ASSERT_EQ(run.status, 0) << run.errors;
    std::string records;
    std::string texts;
    for (const Made& made : c.records) {
      FileEntry entry = Fresh(made.name, 3000, made.description);
      if (!made.long_text.empty()) {
        // The offset is the length of the store before this text is added. For ContinuationWithBar
        // the text is 12 + 6 = 18 bytes with its two CRs, stored at offset 0.
        entry.verbose_offset = static_cast<int32_t>(texts.size());
        entry.verbose_length = static_cast<uint16_t>(made.long_text.size());
        texts += made.long_text;
      }
      records += board::EntryBytes(entry);
    }
    EXPECT_EQ(Dir("GAMES"), records);
    EXPECT_EQ(board::ReadFile(dir_ / "DATA/VERBOSE.DAT"), texts);
    if (c.kept.empty()) {
      // A list that was used up completely must cause no warning either.
      EXPECT_FALSE(ListExists("GAMES"));
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_EQ(board::ReadFile(ListPath("GAMES")), c.kept);
    }
    // Clears away a list that was kept; if the run already deleted it, remove has nothing to do
    // and raises no error.
    std::filesystem::remove(ListPath("GAMES"));
  }
}

TEST_F(AddTest, KeptLinesSayWhyOnceForTheirContinuationLines) {
  Upload("GAMES", "ONE.TXT", 3000);
  WriteList("GAMES", "  orphan\r\nGONE.TXT Gone\r\n  | one\r\n  | two\r\nONE.TXT Doom\r\n");

  RunResult run = Add({"GAMES", "/q"});

  // Four lines stay: the orphan, the line of the missing file and its two continuation lines. They
  // give just two warnings, since the continuation lines are mentioned with the line they belong
  // to. The orphan's leading blanks appear in its message.
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + CountedKept(1, 4));
  EXPECT_EQ(run.errors,
            "qfx: warning: FILES\\GAMES\\FILES.BBS line 1:   orphan not imported: a continuation "
            "line that follows no record\n"
            "qfx: warning: FILES\\GAMES\\FILES.BBS line 2: GONE.TXT not imported: no such file in "
            "the area (kept with the 2 continuation lines after it)\n");
}

// The archive's FILE_ID.DIZ is the long description when it gives one;
// the continuation lines are imported with the record either way.
TEST_F(AddTest, ContinuationLinesGiveWayToTheArchiveText) {
  std::string zip_path = dir_ / "FILES/GAMES/DOOM.ZIP";
  WriteZip(zip_path, {{"FILE_ID.DIZ", "From the archive\r\n"}});
  Stamp(zip_path, kFileYear, kFileMonth, kFileDay);
  // The size of the finished archive depends on how libarchive writes it, so it is read from the
  // file and not stated as a number.
  int32_t size = static_cast<int32_t>(std::filesystem::file_size(zip_path));
  struct Case {
    // With /d the archive is not consulted, and the continuation text goes into the store instead.
    // The two texts are never joined.
    std::vector<std::string> options;
    std::string text;
  } cases[] = {
      {{}, "From the archive\r"},
      {{"/d"}, "From the list\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    WriteDir("GAMES", {});
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "");
    WriteList("GAMES", "DOOM.ZIP Doom\r\n  | From the list\r\n");
    std::vector<std::string> args = {"GAMES", "/q"};
    args.insert(args.end(), c.options.begin(), c.options.end());

    ASSERT_EQ(Add(args).status, 0);

    FileEntry doom = Fresh("DOOM.ZIP", size, "Doom");
    doom.verbose_offset = 0;
    doom.verbose_length = static_cast<uint16_t>(c.text.size());
    EXPECT_EQ(Dir("GAMES"), board::EntryBytes(doom));
    EXPECT_EQ(board::ReadFile(dir_ / "DATA/VERBOSE.DAT"), c.text);
    // Even when the archive's text wins, the continuation line counts as used and does not hold
    // the list back.
    EXPECT_FALSE(ListExists("GAMES"));
  }
}

// ---------------------------------------------------------------------------
// Checks before import

// An upload whose name another area's directory file holds is kept, with
// a warning; its own area's record of that name is replaced as ever, and
// a name imported into one area in this run is another's duplicate.
TEST_F(AddTest, SkipDupesKeepsUploadsAnotherAreaHas) {
  // The record in the other area is in lower case and still makes QEDIT.ZIP a duplicate. DOOM.TXT
  // has its old record in GAMES itself, so it is replaced and not refused.
  WriteDir("UTILS", {board::MakeEntry("qedit.zip", 100)});
  WriteDir("GAMES", {board::MakeEntry("DOOM.TXT", 100)});
  Upload("GAMES", "QEDIT.ZIP", 3000);
  Upload("GAMES", "DOOM.TXT", 3000);
  Upload("GAMES", "NEW.TXT", 3000);
  Upload("TEXTS", "NEW.TXT", 3000);
  WriteList("GAMES", "QEDIT.ZIP Editor\r\n  | two lines\r\nDOOM.TXT Doom\r\nNEW.TXT New\r\n");
  WriteList("TEXTS", "NEW.TXT Again\r\n");

  // The order of the areas matters: NEW.TXT goes into GAMES first, and that fresh record then
  // makes the upload in TEXTS a duplicate.
  RunResult run = AddWith({"--skip-dupes"}, {"GAMES", "TEXTS", "/q"});

  EXPECT_EQ(run.status, 0);
  // The two lines kept in GAMES are QEDIT.ZIP and its continuation line, so they stand for one
  // refused upload.
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + CountedKept(2, 2) +
                            "TEXTS FILES\\TEXTS\\ - \r\n\r\n" + CountedKept(0, 1));
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("DOOM.TXT", 3000, "Doom")) +
                              board::EntryBytes(Fresh("NEW.TXT", 3000, "New")));
  EXPECT_EQ(Dir("TEXTS"), "");
  EXPECT_EQ(board::ReadFile(ListPath("GAMES")), "QEDIT.ZIP Editor\r\n  | two lines\r\n");
  EXPECT_EQ(board::ReadFile(ListPath("TEXTS")), "NEW.TXT Again\r\n");
  EXPECT_EQ(run.errors,
            "qfx: warning: FILES\\GAMES\\FILES.BBS line 1: QEDIT.ZIP not imported: a duplicate "
            "of the record in area UTILS (kept with the 1 continuation lines after it)\n"
            "qfx: warning: FILES\\TEXTS\\FILES.BBS line 1: NEW.TXT not imported: a duplicate of "
            "the record in area GAMES\n");

  // Without the option the board's way holds: every upload is imported.
  run = Add({"TEXTS", "/q"});
  EXPECT_EQ(run.output, kBanner + "TEXTS FILES\\TEXTS\\ - \r\n\r\n" + Counted(1));
  EXPECT_EQ(run.errors, "");
}

// Content: any file of the board that has a record, in any area, of the
// same SHA-256; a file of the same size and other bytes is no duplicate,
// nor is the file of the record an upload replaces.
TEST_F(AddTest, SkipDupesByContentComparesWithEveryAreasFiles) {
  // QEDIT.ZIP and OLD.TXT are the two files with records at the start. LOOSE.TXT gets none, so
  // FREED.TXT may share its bytes and still be imported.
  WriteDir("UTILS", {board::MakeEntry("QEDIT.ZIP", 100)});
  WriteDir("GAMES", {board::MakeEntry("OLD.TXT", 100)});
  board::WriteFile(dir_ / "FILES/UTILS/QEDIT.ZIP", "the editor");
  board::WriteFile(dir_ / "FILES/UTILS/LOOSE.TXT", "no record");
  board::WriteFile(dir_ / "FILES/GAMES/OLD.TXT", "an old file");
  board::WriteFile(dir_ / "FILES/GAMES/EDITOR.ZIP", "the editor");
  // Ten bytes, like "the editor", but in other letters: equal size alone must not make a
  // duplicate.
  board::WriteFile(dir_ / "FILES/GAMES/OTHER.ZIP", "the EDITOR");
  board::WriteFile(dir_ / "FILES/GAMES/OLDER.TXT", "an old file");
  board::WriteFile(dir_ / "FILES/GAMES/FREED.TXT", "no record");
  const std::string list =
      "EDITOR.ZIP Same bytes\r\nOTHER.ZIP Same size\r\nOLDER.TXT Same area\r\n"
      "OLD.TXT Itself\r\nFREED.TXT Like a file without a record\r\n";
  WriteList("GAMES", list);

  // The .ZIP files here hold plain text, and /d keeps their content from being looked at as
  // archives.
  RunResult run = AddWith({"--skip-dupes=content"}, {"GAMES", "/q", "/d"});

  // OTHER.ZIP, OLD.TXT and FREED.TXT go in; EDITOR.ZIP and OLDER.TXT stay. OLD.TXT matches its own
  // record's file, which does not count against it.
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + CountedKept(3, 2));
  EXPECT_EQ(board::ReadFile(ListPath("GAMES")), "EDITOR.ZIP Same bytes\r\nOLDER.TXT Same area\r\n");
  EXPECT_EQ(run.errors,
            "qfx: warning: FILES\\GAMES\\FILES.BBS line 1: EDITOR.ZIP not imported: the same "
            "content as UTILS: QEDIT.ZIP (SHA-256)\n"
            "qfx: warning: FILES\\GAMES\\FILES.BBS line 3: OLDER.TXT not imported: the same "
            "content as GAMES: OLD.TXT (SHA-256)\n");
  // Comparing by content leaves a database of hashes in the DATA directory.
  EXPECT_TRUE(board::FileExists(dir_ / "DATA/QFX-HASH.DB"));

  // By name only, the same uploads all go in.
  WriteList("GAMES", list);
  // None of the five names has a record in another area, so the comparison by name lets all of
  // them through, the two refused before included.
  run = AddWith({"--skip-dupes"}, {"GAMES", "/q", "/d"});
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + Counted(5));
}

// ---------------------------------------------------------------------------
// Configuration mode

TEST_F(AddTest, OptionsOnlyReadTheConfiguration) {
  Upload("GAMES", "GAME1.TXT", 3000);
  WriteList("GAMES", ListLine("GAME1.TXT", "One"));
  // A line holds the area, the uploader's number and then the name, which runs to the end of the
  // line. Blanks in the name are written as such here, unlike in /n, where underscores stand for
  // them.
  board::WriteFile(dir_ / "QFX-ADD.CFG", "GAMES 7 Jane Doe\r\n");

  // No area is named, and that is what makes the command turn to the configuration.
  RunResult run = Add({"/a", "/q"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + Counted(1));
  FileEntry expected = Fresh("GAME1.TXT", 3000, "One");
  expected.uploader_number = 7;
  expected.uploader_name = "Jane Doe";
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(expected));
  EXPECT_FALSE(ListExists("GAMES"));
  // /a does not count here and the line has no A: no entry, no file.
  EXPECT_FALSE(board::FileExists(AnnouncementPath()));
}

TEST_F(AddTest, MissingConfigurationEndsWithStatus1AndLeavesTheHeader) {
  RunResult run = Add({"/a", "/q"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, kBanner + "Error, could not find QFX-ADD.CFG\r\n");
  // The header is there although no area was handled: this exit does not reach the step that
  // removes an announcement without entries.
  ASSERT_TRUE(board::FileExists(AnnouncementPath()));
  EXPECT_EQ(board::ReadFile(AnnouncementPath()), kHeader);
}

TEST_F(AddTest, LineUploaderIsUsedUnlessOverridden) {
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("UTILS", "TOOL.TXT", 2048);
  // The blank after 0 is part of the form, because the number must be followed by one; the name
  // after it is empty.
  const std::string config = "GAMES 7 Jane Doe\r\nUTILS 0 \r\n";
  // A number from /# replaces the one on the line only if it is above zero, so 0 and -3 leave 7
  // and 0 in place. Number and name are overridden separately, and an override holds for both
  // areas.
  struct Case {
    std::vector<std::string> options;
    int32_t games_number, utils_number;
    std::string games_name, utils_name;
  } cases[] = {
      // A configuration line gives no Sysop default: 0 and empty stay.
      {{}, 7, 0, "Jane Doe", ""},
      {{"/#0"}, 7, 0, "Jane Doe", ""},
      {{"/#-3"}, 7, 0, "Jane Doe", ""},
      {{"/#99"}, 99, 99, "Jane Doe", ""},
      {{"/nOver_Ride"}, 7, 0, "Over Ride", "Over Ride"},
      {{"/#99", "/nOver_Ride"}, 99, 99, "Over Ride", "Over Ride"},
  };
  // Written once, as a run does not use up the configuration. The lists are deleted by each run
  // and have to be written again inside the loop.
  board::WriteFile(dir_ / "QFX-ADD.CFG", config);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    WriteList("GAMES", ListLine("GAME1.TXT"));
    WriteList("UTILS", ListLine("TOOL.TXT"));
    std::vector<std::string> args = c.options;
    args.push_back("/q");
    ASSERT_EQ(Add(args).status, 0);
    FileEntry games = Fresh("GAME1.TXT", 3000);
    games.uploader_number = c.games_number;
    games.uploader_name = c.games_name;
    FileEntry utils = Fresh("TOOL.TXT", 2048);
    utils.uploader_number = c.utils_number;
    utils.uploader_name = c.utils_name;
    EXPECT_EQ(Dir("GAMES"), board::EntryBytes(games));
    EXPECT_EQ(Dir("UTILS"), board::EntryBytes(utils));
  }
}

TEST_F(AddTest, LineSwitchesApplyToTheirOwnAreaOnly) {
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("UTILS", "TOOL.TXT", 2048);
  Upload("TEXTS", "READ.ME", 1024);
  // TEXTS has no switch and comes last, so a flag carried over from an earlier line would show in
  // its record.
  board::WriteFile(dir_ / "QFX-ADD.CFG", "GAMES /F 5 A\r\nUTILS /U 6 B\r\nTEXTS 7 C\r\n");
  struct Case {
    std::vector<std::string> options;
    // A plain import gives 0x09, validated and hatched. /U takes 0x01 away and /F adds 0x20, so
    // GAMES with its own /F and the option /U comes to 0x28.
    FlagSet games, utils, texts;
  } cases[] = {
      {{}, FlagSet(0x29), FlagSet(0x08), FlagSet(0x09)},
      // The options apply to every area in addition.
      {{"/F"}, FlagSet(0x29), FlagSet(0x28), FlagSet(0x29)},
      {{"/U"}, FlagSet(0x28), FlagSet(0x08), FlagSet(0x08)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    WriteList("GAMES", ListLine("GAME1.TXT"));
    WriteList("UTILS", ListLine("TOOL.TXT"));
    WriteList("TEXTS", ListLine("READ.ME"));
    std::vector<std::string> args = c.options;
    args.push_back("/q");
    ASSERT_EQ(Add(args).status, 0);
    FileEntry games = Fresh("GAME1.TXT", 3000);
    games.flags = c.games;
    games.uploader_number = 5;
    games.uploader_name = "A";
    FileEntry utils = Fresh("TOOL.TXT", 2048);
    utils.flags = c.utils;
    utils.uploader_number = 6;
    utils.uploader_name = "B";
    FileEntry texts = Fresh("READ.ME", 1024);
    texts.flags = c.texts;
    texts.uploader_number = 7;
    texts.uploader_name = "C";
    EXPECT_EQ(Dir("GAMES"), board::EntryBytes(games));
    EXPECT_EQ(Dir("UTILS"), board::EntryBytes(utils));
    EXPECT_EQ(Dir("TEXTS"), board::EntryBytes(texts));
  }
}

TEST_F(AddTest, RejectedAndUnknownLinesArePassedOverSilently) {
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("UTILS", "TOOL.TXT", 2048);
  WriteList("GAMES", ListLine("GAME1.TXT"));
  WriteList("UTILS", ListLine("TOOL.TXT"));
  // Besides the line with a comment, the bad ones are an empty line, an area alone, a switch
  // without a number, an unknown area and a number that is not one. The last GAMES line would be
  // valid but stands behind the end-of-file mark. The good line names its area in lower case.
  board::WriteFile(dir_ / "QFX-ADD.CFG",
                   "GAMES /F 7\r\n"  // the number must be followed by a space
                   "\r\n"
                   "GAMES    \r\n"
                   "GAMES /A\r\n"
                   "NOSUCH 1 X\r\n"
                   "GAMES x Y\r\n"
                   "utils 3 Ok\r\n"
                   "\x1a"
                   "GAMES 1 After the end\r\n");

  RunResult run = Add({"/q"});

  EXPECT_EQ(run.status, 0);
  // Rejected lines leave no trace on the console; the one good line gives the whole output.
  EXPECT_EQ(run.output, kBanner + "UTILS FILES\\UTILS\\ - \r\n\r\n" + Counted(1));
  EXPECT_TRUE(ListExists("GAMES"));
  EXPECT_EQ(Dir("GAMES"), "");
  FileEntry tool = Fresh("TOOL.TXT", 2048);
  tool.uploader_number = 3;
  tool.uploader_name = "Ok";
  EXPECT_EQ(Dir("UTILS"), board::EntryBytes(tool));
}

TEST_F(AddTest, LineAnnounceSwitchWritesASectionAndTheOptionDoesNot) {
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("UTILS", "TOOL.TXT", 2048);
  WriteList("GAMES", ListLine("GAME1.TXT", "One"));
  WriteList("UTILS", ListLine("TOOL.TXT", "Tool"));
  // The switch stands between the area and the number, and its letter may be in lower case.
  board::WriteFile(dir_ / "QFX-ADD.CFG", "GAMES 5 Al\r\nUTILS /a 6 Bo\r\n");

  ASSERT_EQ(Add({"/a", "/q"}).status, 0);

  ASSERT_TRUE(board::FileExists(AnnouncementPath()));
  // The file has no section for GAMES although /a was on the command line: in configuration mode
  // the switch on the line decides.
  EXPECT_EQ(board::ReadFile(AnnouncementPath()),
            kHeader + Section("Disk and File Utilities", Announced("TOOL.TXT", 2048, "Tool")));
}

// ---------------------------------------------------------------------------
// The announcement file

TEST_F(AddTest, AnnouncementLayout) {
  Upload("GAMES", "ABCDEFGH.TXT", 100000000);  // 12 characters, 9 digits
  // No description, so the entry must go from its size line straight to the closing empty line.
  Upload("GAMES", "E.TXT", 10);
  Upload("UTILS", "TOOL.TXT", 2048);
  WriteList("GAMES", ListLine("ABCDEFGH.TXT", "Big one") + ListLine("E.TXT"));
  WriteList("UTILS", ListLine("TOOL.TXT", "Unvalidated"));
  // The second area's records are unvalidated: its section stays empty.
  board::WriteFile(dir_ / "QFX-ADD.CFG", "GAMES /A 1 Sysop\r\nUTILS /A /U 2 Bob\r\n");

  ASSERT_EQ(Add({"/q"}).status, 0);

  ASSERT_TRUE(board::FileExists(AnnouncementPath()));
  // The layout is written out by hand here, so it also checks what Announced and Section assume.
  // The nine digits of the first size run one column past their field. UTILS still gets its title
  // and two rules, and the file stays because GAMES has entries.
  EXPECT_EQ(board::ReadFile(AnnouncementPath()),
            "QFX v0.42 processed these file(s).\r\n"
            "\r\n"
            "Games and Amusements has NEW file(s).\r\n" +
                kRule +
                "\r\n"
                "\r\n"
                "ABCDEFGH.TXT    100000000 bytes   06-15-2024\r\n"
                "Big one\r\n"
                "\r\n"
                "E.TXT                 10 bytes   06-15-2024\r\n"
                "\r\n" +
                kRule +
                "\r\n"
                "\r\n"
                "\r\n"
                "Disk and File Utilities has NEW file(s).\r\n" +
                kRule + "\r\n\r\n" + kRule + "\r\n\r\n");
}

TEST_F(AddTest, AnnouncementInArgumentModeHasSectionsOnlyForAreasWithAList) {
  Upload("GAMES", "GAME1.TXT", 3000);
  WriteList("GAMES", ListLine("GAME1.TXT", "One"));

  // In argument mode /a does count. UTILS comes first and has no list, so it must add nothing to
  // the file, not even a heading.
  RunResult run = Add({"UTILS", "GAMES", "/a", "/q"});

  EXPECT_EQ(run.output, kBanner + "UTILS FILES\\UTILS\\ - No new files to add\r\n" +
                            "GAMES FILES\\GAMES\\ - \r\n\r\n" + Counted(1));
  EXPECT_EQ(board::ReadFile(AnnouncementPath()),
            kHeader + Section("Games and Amusements", Announced("GAME1.TXT", 3000, "One")));
}

TEST_F(AddTest, AnnouncementWithoutEntriesIsRemoved) {
  // What decides is the number of entries, not whether /a was given: in the second case the import
  // succeeds, but its one record is unvalidated and makes no entry.
  struct Case {
    const char* label;
    std::vector<std::string> args;
  } cases[] = {
      {"no /a", {"GAMES", "/q"}},
      {"/a, unvalidated only", {"GAMES", "/a", "/U", "/q"}},
      {"/a, no list", {"UTILS", "/a"}},
  };
  Upload("GAMES", "GAME1.TXT", 3000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteList("GAMES", ListLine("GAME1.TXT", "One"));
    // Put back before each run, so a missing file afterwards proves that the run removed it and
    // not merely that none was written.
    board::WriteFile(AnnouncementPath(), "an earlier run's announcement\r\n");
    ASSERT_EQ(Add(c.args).status, 0);
    EXPECT_FALSE(board::FileExists(AnnouncementPath()));
  }
}

TEST_F(AddTest, AnnouncementOfAnEarlierRunIsReplaced) {
  Upload("GAMES", "GAME1.TXT", 3000);
  WriteList("GAMES", ListLine("GAME1.TXT", "One"));
  board::WriteFile(AnnouncementPath(),
                   "an earlier run's announcement, longer than the new one will be\r\n");

  ASSERT_EQ(Add({"GAMES", "/a", "/q"}).status, 0);

  // Comparing the whole file shows that no part of the earlier text is left before or after the
  // new one.
  EXPECT_EQ(board::ReadFile(AnnouncementPath()),
            kHeader + Section("Games and Amusements", Announced("GAME1.TXT", 3000, "One")));
}

// ---------------------------------------------------------------------------
// Long descriptions from the archive's FILE_ID.DIZ

TEST_F(AddTest, ZipDescriptionGoesToTheStoreTheConsoleAndTheAnnouncement) {
  // Ten bytes are already in the store, so the new text must start at offset 10 and leave them
  // unchanged.
  board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "0123456789");  // an earlier text
  std::string zip_path = dir_ / "FILES/GAMES/DOOM.ZIP";
  // README.TXT comes first, which shows that the description is chosen by name and not by
  // position.
  WriteZip(zip_path, {{"README.TXT", "not this one"},
                      {"FILE_ID.DIZ", "Doom, the game\r\n\r\nThird line\r\n"}});
  Stamp(zip_path, kFileYear, kFileMonth, kFileDay);
  int32_t size = static_cast<int32_t>(std::filesystem::file_size(zip_path));
  Upload("GAMES", "PLAIN.TXT", 2048);
  WriteList("GAMES", ListLine("doom.zip", "Doom") + ListLine("PLAIN.TXT", "Plain"));

  RunResult run = Add({"GAMES", "/a"});

  FileEntry doom = Fresh("DOOM.ZIP", size, "Doom");
  doom.verbose_offset = 10;
  // Each CR LF of the archive's text becomes one CR: 14 + 1 for the first line, 1 for the empty
  // one and 10 + 1 for the third make 27.
  doom.verbose_length = 27;  // "Doom, the game" CR, CR, "Third line" CR
  FileEntry plain = Fresh("PLAIN.TXT", 2048, "Plain");
  EXPECT_EQ(run.status, 0);
  // On the console each line of the long description is set in by four blanks, and an empty line
  // still shows those four.
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n" + Shown(doom) +
                            "    Doom, the game\r\n"
                            "    \r\n"
                            "    Third line\r\n" +
                            Shown(plain) + "\r\n" + Counted(2));
  EXPECT_EQ(board::ReadFile(dir_ / "DATA/VERBOSE.DAT"), "0123456789Doom, the game\r\rThird line\r");
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(doom) + board::EntryBytes(plain));
  std::string doom_entry = Announced("DOOM.ZIP", size, "Doom");
  // The long description goes in front of the last CR LF, between the short description and the
  // empty line that closes the entry.
  doom_entry.insert(doom_entry.size() - 2, "    Doom, the game\r\n    \r\n    Third line\r\n");
  EXPECT_EQ(board::ReadFile(AnnouncementPath()),
            kHeader + Section("Games and Amusements",
                              doom_entry + Announced("PLAIN.TXT", 2048, "Plain")));
}

TEST_F(AddTest, NoDescriptionOptionLeavesTheStoreAlone) {
  // The archive does hold a FILE_ID.DIZ, so the empty store at the end is the work of /d and not
  // of a missing text.
  WriteZip(dir_ / "FILES/GAMES/DOOM.ZIP", {{"FILE_ID.DIZ", "Doom\r\n"}});
  Stamp(dir_ / "FILES/GAMES/DOOM.ZIP", kFileYear, kFileMonth, kFileDay);
  int32_t size = static_cast<int32_t>(std::filesystem::file_size(dir_ / "FILES/GAMES/DOOM.ZIP"));
  WriteList("GAMES", ListLine("DOOM.ZIP"));

  ASSERT_EQ(Add({"GAMES", "/d", "/q"}).status, 0);

  EXPECT_EQ(board::ReadFile(dir_ / "DATA/VERBOSE.DAT"), "");
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("DOOM.ZIP", size)));
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(AddTest, ReadOnlyDirectoryFileStopsTheRunWith5) {
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("UTILS", "TOOL.TXT", 2048);
  Upload("TEXTS", "READ.ME", 1024);
  WriteList("GAMES", ListLine("GAME1.TXT", "One"));
  WriteList("UTILS", ListLine("TOOL.TXT", "Tool"));
  WriteList("TEXTS", ListLine("READ.ME"));
  // The area that fails is the second of three, so the test can tell apart an area already
  // finished, the one that stops the run and one not yet begun.
  ASSERT_EQ(::chmod(DirPath("UTILS").c_str(), 0444), 0);

  RunResult run = Add({"GAMES", "UTILS", "TEXTS", "/q"});

  EXPECT_EQ(run.status, 5);
  // The area line of UTILS is already out when the open fails, so the error follows it directly,
  // without the empty line or a count. The exit status is the number in the message.
  EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n" + Counted(1) +
                            "UTILS FILES\\UTILS\\ - \r\n" +
                            "Runtime error 005 at open DIRS\\UTILS.DIR.\r\n");
  // The area finished before keeps its records; its list is gone.
  EXPECT_EQ(Dir("GAMES"), board::EntryBytes(Fresh("GAME1.TXT", 3000, "One")));
  EXPECT_FALSE(ListExists("GAMES"));
  // Nothing was imported for UTILS, and TEXTS was not reached, so both lists must still be there
  // for another run.
  EXPECT_TRUE(ListExists("UTILS"));
  EXPECT_EQ(Dir("UTILS"), "");
  EXPECT_TRUE(ListExists("TEXTS"));
  EXPECT_EQ(Dir("TEXTS"), "");
  // The run stopped before the empty announcement could be removed.
  EXPECT_EQ(board::ReadFile(AnnouncementPath()), kHeader);
}

TEST_F(AddTest, FailedRecordWriteStopsTheRunWith101) {
  FileEntry old = board::MakeEntry("OLD.ZIP", 100);
  Upload("GAMES", "GAME1.TXT", 3000);
  Upload("GAMES", "GAME2.TXT", 4000);
  Upload("GAMES", "GAME3.TXT", 5000);
  FileEntry one = Fresh("GAME1.TXT", 3000, "One");
  FileEntry two = Fresh("GAME2.TXT", 4000, "Two");
  // Covers a write that fails outright and one that stores just part of the data; both must end
  // the run in the same way.
  for (FaultKind kind : {FaultKind::kWriteError, FaultKind::kShortWrite}) {
    SCOPED_TRACE(static_cast<int>(kind));
    WriteDir("GAMES", {old});
    std::string list = ListLine("GAME1.TXT", "One") + ListLine("GAME2.TXT", "Two") +
                       ListLine("GAME3.TXT", "Three");
    WriteList("GAMES", list);
    RealDisk real;
    FaultyDisk disk(real);
    // The first write to GAMES.DIR stores GAME1, so the second is the record of GAME2.
    disk.FailNth(DiskOp::kWrite, "GAMES.DIR", 2, Fault::Of(kind));

    RunResult run = Add({"GAMES", "/d"}, disk);

    // Makes sure the planned fault really happened.
    EXPECT_TRUE(disk.fired());
    EXPECT_EQ(run.status, 101);
    // The second record is shown before its write fails; the third is never reached.
    EXPECT_EQ(run.output, kBanner + "GAMES FILES\\GAMES\\ - \r\n" + Shown(one) + Shown(two) +
                              "Runtime error 101 at write DIRS\\GAMES.DIR.\r\n");
    std::string stored = Dir("GAMES");
    std::string before = board::EntryBytes(old) + board::EntryBytes(one);
    ASSERT_GE(stored.size(), before.size());
    // Only the part before the failed record is fixed. A short write may leave some bytes of the
    // second record behind it, while a plain write error must leave the size unchanged, as the
    // next check asks.
    EXPECT_EQ(stored.substr(0, before.size()), before);
    if (kind == FaultKind::kWriteError) {
      EXPECT_EQ(stored.size(), before.size());
    }
    ASSERT_TRUE(ListExists("GAMES"));
    // The list stays whole, even the line of GAME1, whose record did go in. Running it again does
    // no harm there, since a record of the same name is replaced and not added twice.
    EXPECT_EQ(board::ReadFile(ListPath("GAMES")), list);
  }
}

}  // namespace
}  // namespace qfx
