/*
 * Runs the export command in process against a sample board in a temporary directory and checks
 * exit status, standard output, standard error and the files left behind. A test that needs
 * special records rewrites a directory file first, then runs the command and reads the result
 * back. JSON results are reduced to area and file names by a small text scan, while text lists are
 * compared byte for byte. Where the way the board is read matters, a disk double stands between
 * the command and the real disk, to log opens or to make one chosen operation fail. Expected dates
 * hang on the run's clock standing at 1994-03-22.
 */
#include "commands/export.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "present/export_html.h"
#include "support/board_builder.h"
#include "support/faulty_disk.h"
#include "support/forwarding_disk.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::RunInProcess;
using testkit::RunResult;

// Notes the mode of every open that reaches the disk (the recording
// double does not keep modes).
class ModeRecordingDisk : public testkit::ForwardingDisk {
 public:
  using ForwardingDisk::ForwardingDisk;
  // The open is noted before it is forwarded, so one that fails is in the record too.
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    opens.emplace_back(path, mode);
    return ForwardingDisk::Open(path, mode, file);
  }
  // Paths are kept as the command passed them, in the board's own form with backslashes, and in
  // the order of the calls. A file opened twice is in here twice.
  std::vector<std::pair<std::string, OpenMode>> opens;
};

// The names of the files in a JSON export, in order, "AREA/NAME" each.
std::vector<std::string> ExportedNames(const std::string& json) {
  // This is a plain text scan, not a JSON parser. It leans on the layout of the export: an area
  // object begins with its "number" key and a file object with its "name" key. If the writer puts
  // another key first, the objects are passed over and the lists come out short.
  std::vector<std::string> names;
  std::string area;
  for (size_t at = 0; (at = json.find("{\"", at)) != std::string::npos; ++at) {
    // Reads the string value of the first such key at or after the object's start. The 5 counts
    // the characters around the key: one quote before it, then quote, colon, blank and quote after
    // it, so for "name" the value starts 9 characters on. The key must be present, and the value
    // ends at the next quote, so names holding an escaped quote would be cut.
    auto value = [&json, at](const std::string& key) {
      size_t start = json.find("\"" + key + "\": \"", at);
      start += key.size() + 5;
      return json.substr(start, json.find('"', start) - start);
    };
    // The area's name is remembered until the next area object, because file objects do not repeat
    // it. The lengths 10 and 8 are those of the compared texts and must change with them.
    if (json.compare(at, 10, "{\"number\":") == 0) area = value("name");
    if (json.compare(at, 8, "{\"name\":") == 0) names.push_back(area + "/" + value("name"));
  }
  return names;
}

// GoogleTest builds a new fixture for each test, so a test may delete or overwrite board files
// without disturbing the next one.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { board::WriteSampleBoard(dir_.path()); }

  // Runs with the board as the working directory, which is why relative outputs such as "site"
  // turn up under dir_.
  RunResult Export(const std::vector<std::string>& args) {
    std::vector<std::string> all{"export"};
    all.insert(all.end(), args.begin(), args.end());
    return RunInProcess(all, dir_.path());
  }

  testkit::TempDir dir_;
};

// An export must leave the board as it was, so a single open in another mode fails the test. The
// export's own output must therefore not be opened through this disk either.
TEST_F(ExportTest, OpensEveryBoardFileForReadingOnly) {
  RealDisk real;
  for (const char* format : {"--format=json", "--format=html"}) {
    // A new recorder for each format, so that the files read for JSON cannot stand in for files
    // the HTML run left out.
    ModeRecordingDisk disk(real);
    // The output is named after the option text itself, which gives the two formats different
    // places to write.
    RunResult r =
        RunInProcess({"export", format, "--output=" + (dir_ / format)}, dir_.path(), disk);
    ASSERT_EQ(r.status, 0) << r.errors;
    std::map<std::string, int> opened;
    for (const auto& [path, mode] : disk.opens) {
      EXPECT_EQ(mode, OpenMode::kRead) << format << " opened " << path << " to write";
      ++opened[path];
    }
    // Without this part the mode check would also pass on an empty log. A path that was not opened
    // gets the count 0 from the map and fails here.
    for (const char* path : {"QF.DAT", "DATA\\FBASES.DAT", "DIRS\\GAMES.DIR", "DIRS\\UTILS.DIR",
                             "DIRS\\TEXTS.DIR", "DATA\\VERBOSE.DAT"}) {
      EXPECT_GT(opened[path], 0) << format << " never read " << path;
    }
  }
}

// The area is typed in lower case but comes out as the catalogue spells it.
TEST_F(ExportTest, NamesTheBoardAndTheClocksTime) {
  RunResult r = Export({"--format", "json", "utils"});
  ASSERT_EQ(r.status, 0) << r.errors;
  char real[PATH_MAX];
  // The document holds the directory with symbolic links resolved, and a temporary directory may
  // be reached through one, so the expected text is resolved the same way.
  ASSERT_NE(::realpath(dir_.path().c_str(), real), nullptr);
  // Searching backwards from position 0 can match at the start alone, so this asks whether the
  // output begins with the text. The same form is used throughout these tests.
  EXPECT_EQ(r.output.rfind("{\n", 0), 0u) << "no banner before the document";
  EXPECT_NE(r.output.find("\"board\": {\"directory\": \"" + std::string(real) +
                          "\", \"exported\": \"1994-03-22T00:00:00Z\"}"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(ExportedNames(r.output),
            (std::vector<std::string>{"UTILS/PKZ204G.ZIP", "UTILS/QEDIT.ZIP"}));
  EXPECT_EQ(r.errors, "");
}

// The day given to --since is itself included. The sample records of GAMES are dated 03-22-1994,
// so 1994-03-22 keeps them and 1994-03-23 leaves just LATE.ZIP of 04-02-1994.
TEST_F(ExportTest, SinceKeepsTheUploadsOfThatDayAndLater) {
  // GAMES gets two more records: one uploaded later, one whose day is no date.
  FileEntry late = board::MakeEntry("LATE.ZIP", 10);
  // The arguments are month, day and year: this is 2 April.
  late.added_day = DayFromDate(4, 2, 1994);
  FileEntry undated = board::MakeEntry("UNDATED.ZIP", 10);
  // A day number far outside the calendar. Such a record is exported when there is no --since, but
  // cannot be shown to be recent enough and so drops out under a filter.
  undated.added_day = -5000000;
  // Directory files are records set end to end, so adding records is a matter of joining bytes.
  board::WriteFile(dir_ / "DIRS/GAMES.DIR", board::ReadFile(dir_ / "DIRS/GAMES.DIR") +
                                                board::DirectoryBytes({late, undated}));
  // The last case names no area and so covers the whole catalogue. Its day is one after the newest
  // dated upload, and the run still succeeds with an empty list.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;
  } cases[] = {
      {{"GAMES"},
       {"GAMES/DOOM12.ZIP", "GAMES/TETRIS.ARJ", "GAMES/NEWGAME.LZH", "GAMES/OLDGAME.ARC",
        "GAMES/LATE.ZIP", "GAMES/UNDATED.ZIP"}},
      {{"--since=1994-03-22", "GAMES"},
       {"GAMES/DOOM12.ZIP", "GAMES/TETRIS.ARJ", "GAMES/NEWGAME.LZH", "GAMES/OLDGAME.ARC",
        "GAMES/LATE.ZIP"}},
      {{"--since", "1994-03-23", "GAMES", "UTILS"}, {"GAMES/LATE.ZIP"}},
      {{"--since=1994-04-03"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--format=json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Export(args);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(ExportedNames(r.output), c.names) << testing::PrintToString(c.args);
  }
  // The filter is also written into the document, so a reader can tell a filtered export from a
  // full one.
  RunResult r = Export({"--format=json", "--since=1994-03-23", "GAMES"});
  EXPECT_NE(r.output.find("\"since\": \"1994-03-23\""), std::string::npos);
  EXPECT_NE(r.output.find("\"uploaded\": \"1994-04-02\""), std::string::npos);
}

// A usage mistake must be found before anything is written: the status is the usage one, standard
// output stays empty and the message points to the help.
TEST_F(ExportTest, CommandLineMistakesAreSaidAndFail) {
  // The text in said is the beginning of the message after the "qfx: export: " prefix, so cases
  // may give just the part that matters. For --verbose it runs on to the semicolon, which shows
  // that no near option is suggested. Number cases sit at the edges of their ranges: 0 files a
  // page, and -1 or 36501 days. 1994-02-30 has the right shape but is no day.
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{}, "--format=json, --format=html or --format=text is needed"},
      {{"--format=xml"}, "--format is json, html or text, not \"xml\""},
      {{"--format"}, "--format needs a value"},
      {{"--format=json", "--verbose"}, "unknown option '--verbose'; "},
      {{"--format=json", "--out=x"}, "unknown option '--out=x' (did you mean '--output'?)"},
      {{"--format=json", "--fromat=html"}, "unknown option '--fromat=html' (did you mean"},
      {{"--format=json", "-o", "x"}, "unknown option '-o'"},
      {{"--format=json", "/f"}, "the slash option /f is not export's"},
      {{"--format=json", "--since=22-03-1994"}, "--since takes a date as YYYY-MM-DD"},
      {{"--format=json", "--since=1994-02-30"}, "--since takes a date as YYYY-MM-DD"},
      {{"--format=html", "--link-prefix=javascript:alert(1)//"}, "--link-prefix takes"},
      {{"--format=html", "--link-prefix", "x\" onclick=\"y"}, "--link-prefix takes"},
      {{"--format=json", "--link-prefix=https://x/"}, "--link-prefix is for --format=html"},
      {{"--format=text", "--link-prefix=https://x/"}, "--link-prefix is for --format=html"},
      {{"--format=json", "--output="}, "--output needs a path"},
      {{"--format=json", "--title=Board"}, "--title is for --format=html and --format=text"},
      {{"--format=html", "--title="}, "--title needs a text"},
      {{"--format=html", "--title=\x01\x1B"}, "--title needs a text"},
      {{"--format=json", "--new-days=7"}, "--new-days is for --format=html and --format=text"},
      {{"--format=html", "--new-days=-1"}, "--new-days takes a number of days, 0 to 36500"},
      {{"--format=html", "--new-days=36501"}, "--new-days takes a number of days"},
      {{"--format=html", "--new-days=1e3"}, "--new-days takes a number of days"},
      {{"--format=html", "--page-size=0"}, "--page-size takes a number of files, 1 to 1000000"},
      {{"--format=html", "--page-size", "x"}, "--page-size takes a number of files"},
      {{"--format=text", "--page-size=5"}, "--page-size is for --format=html"},
      {{"--format=json", "--stylesheet=a.css"}, "--stylesheet is for --format=html"},
      {{"--format=html", "--encoding=utf8"}, "--encoding is for --format=text"},
      {{"--format=text", "--encoding=latin1"}, "--encoding is cp437 or utf8, not \"latin1\""},
      {{"--format=text", "--since=1994-01-01", "--new-days=3"},
       "--since and --new-days both say where a new files list begins: give one"},
      {{"--format=text", "--pagesize=3"}, "unknown option '--pagesize=3' (did you mean"},
  };
  for (const Case& c : cases) {
    RunResult r = Export(c.args);
    std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(r.status, kUsageStatus) << label;
    EXPECT_EQ(r.output, "") << label;
    EXPECT_EQ(r.errors.rfind("qfx: export: " + c.said, 0), 0u) << label << ": " << r.errors;
    EXPECT_NE(r.errors.find("; see qfx export --help\n"), std::string::npos) << label;
  }
  // This is where an HTML export goes when --output is not given, as in several of the cases
  // above.
  EXPECT_FALSE(board::FileExists(dir_ / "qfx-html"));
}

// One argument may hold several names parted by blanks, and TEXTS is asked for twice in different
// case but exported once. After "--" the word /Q is a name and no longer an option.
TEST_F(ExportTest, AreasAreTakenAsNamedOnceEach) {
  RunResult r = Export({"--format=json", "texts", "NOSUCH", "TEXTS GAMES", "--", "/Q"});
  EXPECT_EQ(r.status, 1) << "a name the catalogue lacks fails the run";
  // Unknown names are reported one by one and the known areas are still exported; just the status
  // tells of the miss.
  EXPECT_EQ(r.errors,
            "qfx: warning: no file area NOSUCH in the catalogue\n"
            "qfx: warning: no file area /Q in the catalogue\n");
  // TEXTS has no files on the sample board, so it cannot be seen in this list. Its place and its
  // single appearance are checked below through its area object.
  EXPECT_EQ(ExportedNames(r.output),
            (std::vector<std::string>{"GAMES/DOOM12.ZIP", "GAMES/TETRIS.ARJ", "GAMES/NEWGAME.LZH",
                                      "GAMES/OLDGAME.ARC"}));
  // If TEXTS were missing, find would give npos, the largest value, and the comparison below would
  // fail as it should.
  size_t texts = r.output.find("\"name\": \"TEXTS\"");
  EXPECT_LT(texts, r.output.find("\"name\": \"GAMES\"")) << "in the order named";
  EXPECT_EQ(r.output.find("\"name\": \"TEXTS\"", texts + 1), std::string::npos);
}

// A catalogue entry whose directory file is gone is a warning and not a failure: the area stays in
// the document with an empty list, and UTILS after it is exported as usual.
TEST_F(ExportTest, AnAreaWithoutDirectoryFileHasNoFiles) {
  std::remove((dir_ / "DIRS/TEXTS.DIR").c_str());
  RunResult r = Export({"--format=json", "TEXTS", "UTILS"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // The doubled backslash is the JSON escape: the document's own text has two where the path has
  // one.
  EXPECT_NE(r.output.find("\"dir_file\": \"DIRS\\\\TEXTS.DIR\", \"dir_file_found\": false,\n"
                          "     \"files\": []}"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.errors,
            "qfx: warning: TEXTS: no directory file DIRS\\TEXTS.DIR, exported with no files\n");
  EXPECT_EQ(ExportedNames(r.output).size(), 2u);
}

// The text store is cut to 5 bytes, so reading a description text from it comes up short and ends
// the run with error 100.
TEST_F(ExportTest, AFailedReadEndsTheRunAsEveryCommandDoes) {
  board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "short");
  RunResult r = Export({"--format=json", "GAMES"});
  EXPECT_EQ(r.status, 100);
  EXPECT_NE(r.output.find("Runtime error 100 at read DATA\\VERBOSE.DAT."), std::string::npos);
  // The same failure with pages as output: neither the area page being made nor the index, which
  // would link to it, may be there afterwards.
  r = Export({"--format=html", "--output=" + (dir_ / "site"), "GAMES"});
  EXPECT_EQ(r.status, 100);
  EXPECT_FALSE(board::FileExists(dir_ / "site/games.html")) << "a page is whole or not there";
  EXPECT_FALSE(board::FileExists(dir_ / "site/index.html"));
}

// The run starts in "/", so the sample board can be found through -C alone.
TEST_F(ExportTest, BoardOfMinusCIsTheBoardAndTheSitesHome) {
  char real[PATH_MAX];
  ASSERT_NE(::realpath(dir_.path().c_str(), real), nullptr);
  RunResult r = RunInProcess({"-C", dir_.path(), "export", "--format=json", "TEXTS"}, "/");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("\"directory\": \"" + std::string(real) + "\""), std::string::npos)
      << r.output;
  // A relative --output is taken from the directory given with -C and not from the one the run was
  // started in.
  r = RunInProcess({"-C", dir_.path(), "export", "--format=html", "--output=site"}, "/");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(board::FileExists(dir_ / "site/index.html")) << "relative to the board";
}

// The console option translates board text for display. A JSON document must come out with the
// same bytes under either console, or a redirected export would depend on the terminal setting.
TEST_F(ExportTest, TheDocumentPassesAUtf8ConsoleUntranslated) {
  RunResult dos = Export({"--format=json", "GAMES"});
  RunResult utf8 =
      RunInProcess({"--console=utf8", "export", "--format=json", "GAMES"}, dir_.path());
  ASSERT_EQ(utf8.status, 0) << utf8.errors;
  EXPECT_EQ(utf8.output, dos.output);
}

// The announcements go to standard error, so standard output stays empty even in a format that
// could be piped.
TEST_F(ExportTest, DryRunWritesNothingAndSaysWhatItWould) {
  // The paths in would are relative to the board. The message gives a longer path, so the check
  // looks for a slash before the expected part and for the blank and bracket after it.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> would;
  } cases[] = {
      {{"--format=html", "UTILS"},
       {"qfx-html/utils.html", "qfx-html/style.css", "qfx-html/new-files.html",
        "qfx-html/index.html"}},
      {{"--format=json", "--output=out/files.json"}, {"out/files.json"}},
      {{"--format=text", "--output=out/files.txt"}, {"out/files.txt"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"-n", "export"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunInProcess(args, dir_.path());
    std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0) << label << r.errors;
    EXPECT_EQ(r.output, "") << label;
    for (const std::string& path : c.would) {
      EXPECT_NE(r.errors.find("qfx: dry run: would write "), std::string::npos) << label;
      EXPECT_NE(r.errors.find("/" + path + " ("), std::string::npos) << label << r.errors;
    }
  }
  EXPECT_FALSE(board::FileExists(dir_ / "qfx-html"));
  EXPECT_FALSE(board::FileExists(dir_ / "out"));
}

// Every board operation of an export failing in turn, each way it can:
// the run ends with its failure, or (a short read the pass reads past)
// writes the whole site; either way the site holds only whole pages of
// the full run, never a half-written one or a temporary file.
TEST_F(ExportTest, AnyFailedBoardOperationLeavesOnlyWholePages) {
  RealDisk real;
  // No fault is planned here: this run numbers the disk operations. The same arguments on the same
  // board repeat them in the same order up to the fault, so an ordinal from this log picks the
  // same operation in a later run.
  FaultyDisk counting(real);
  std::string site = dir_ / "site";
  std::vector<std::string> args{"export", "--format=html", "--output=" + site};
  ASSERT_EQ(RunInProcess(args, dir_.path(), counting).status, 0);
  // The reference site, file name to content, against which the leavings of each broken run are
  // compared.
  std::map<std::string, std::string> whole;
  for (const auto& item : std::filesystem::directory_iterator(site)) {
    whole[item.path().filename().string()] = board::ReadFile(item.path().string());
  }
  // Each try must start with no site, or pages of this full run would pass for pages of the broken
  // one.
  std::filesystem::remove_all(site);

  int tried = 0;
  // Ordinals count from 1 and the log from 0, hence the subtraction.
  for (int64_t ordinal = 1; ordinal <= counting.count(); ++ordinal) {
    DiskOp op = counting.log()[static_cast<size_t>(ordinal - 1)].op;
    // These two kinds of operation are left out of the trial, so the count of tries is lower than
    // the count of operations.
    if (op == DiskOp::kFind || op == DiskOp::kClose) continue;
    for (const Fault& fault : FaultsFor(op)) {
      // A new disk for each fault starts its operation count again, which the ordinal relies on.
      FaultyDisk faulty(real);
      faulty.FailAt(ordinal, fault);
      RunResult r = RunInProcess(args, dir_.path(), faulty);
      std::string label = Describe(counting.log()[static_cast<size_t>(ordinal - 1)]);
      // A fault that was not reached would make the checks below pass without testing anything.
      EXPECT_TRUE(faulty.fired()) << label;
      if (r.status == 0) {
        EXPECT_EQ(r.output, "") << label;
      } else {
        EXPECT_NE(r.output.find("Runtime error "), std::string::npos) << label;
      }
      size_t pages = 0;
      // A fault early in the run can end it before the site directory is made, and that is a
      // proper outcome.
      if (std::filesystem::exists(site)) {
        for (const auto& item : std::filesystem::directory_iterator(site)) {
          ++pages;
          std::string name = item.path().filename().string();
          // This has to stop the test, because looking up an unknown name with whole[name] would
          // add an empty entry and spoil the reference for later tries.
          ASSERT_TRUE(whole.count(name)) << label << " left " << name;
          EXPECT_EQ(board::ReadFile(item.path().string()), whole[name]) << label << ": " << name;
        }
        std::filesystem::remove_all(site);
      }
      // A run that reports success must have written the complete site. After a failure a smaller
      // number of files is fine, as long as those present are whole.
      if (r.status == 0) {
        EXPECT_EQ(pages, whole.size()) << label;
      }
      ++tried;
    }
  }
  // Guards against a log that is empty or nearly so, with which the loops would pass having tried
  // next to nothing.
  EXPECT_GT(tried, 20);
}

// The text list as a caller downloads it: the board's bytes, CR LF, every
// line within 79 columns; or UTF-8 with LF for Linux tools.
TEST_F(ExportTest, TheTextListInEitherEncoding) {
  // The description mixes colour sequences, which must vanish from the list, with three code page
  // 437 frame characters, which must stay.
  FileEntry art = board::MakeEntry("ART.ZIP", 1234, "\x1B[1;31m\xC9\xCD\xBB Art\x1B[0m");
  art.flags.Add(Flag::kFree);
  art.added_day = DayFromDate(3, 20, 1994);
  board::WriteFile(dir_ / "DIRS/TEXTS.DIR", board::DirectoryBytes({art}));
  RunResult cp437 = Export({"--format=text", "--title=The Dungeon", "TEXTS", "GAMES"});
  ASSERT_EQ(cp437.status, 0) << cp437.errors;
  EXPECT_EQ(cp437.errors, "");
  // The size ends in column 22 whatever the length of the name: ART.ZIP takes 7 columns, then come
  // 11 blanks and the 4 digits of 1234. The heading writes the same size with a comma.
  std::string head =
      "The Dungeon\r\nAll files, listed 03-22-1994\r\n\r\n"
      "TEXTS - Text Files and Magazines\r\n1 file, 1,234 bytes\r\n" +
      std::string(79, '-') +
      "\r\n"
      "ART.ZIP           1234 03-20-1994 [free] \xC9\xCD\xBB Art\r\n"
      "\r\nGAMES - Games and Amusements\r\n";
  EXPECT_EQ(cp437.output.rfind(head, 0), 0u) << cp437.output;
  EXPECT_EQ(cp437.output.find("NEWGAME.LZH"), std::string::npos) << "not validated: not listed";
  EXPECT_NE(cp437.output.find("OLDGAME.ARC"), std::string::npos);
  EXPECT_EQ(cp437.output.find('\x1B'), std::string::npos);
  size_t line_start = 0;
  // Walks from one CR LF to the next. After the last one line_start is just past it, so it equals
  // the size of the output exactly when the text ends with a line end.
  for (size_t at; (at = cp437.output.find("\r\n", line_start)) != std::string::npos;
       line_start = at + 2) {
    EXPECT_LE(at - line_start, 79u) << cp437.output.substr(line_start, at - line_start);
    // A line feed inside a line would be one without its carriage return.
    EXPECT_EQ(cp437.output.substr(line_start, at - line_start).find('\n'), std::string::npos);
  }
  EXPECT_EQ(line_start, cp437.output.size()) << "the last line ends too";

  RunResult utf8 = Export({"--format=text", "--encoding=utf8", "TEXTS"});
  ASSERT_EQ(utf8.status, 0) << utf8.errors;
  EXPECT_EQ(utf8.output.find('\r'), std::string::npos);
  // The bytes C9, CD and BB have become the characters U+2554, U+2550 and U+2557, and the columns
  // before them have not moved.
  EXPECT_NE(utf8.output.find("ART.ZIP           1234 03-20-1994 [free] \u2554\u2550\u2557 Art\n"),
            std::string::npos)
      << utf8.output;
  // This is the heading when no --title is given.
  EXPECT_EQ(utf8.output.rfind("File areas\n", 0), 0u);

  // On a UTF-8 console the board's bytes are shown as their glyphs.
  RunResult shown =
      RunInProcess({"--console=utf8", "export", "--format=text", "TEXTS"}, dir_.path());
  EXPECT_EQ(shown.output, utf8.output);
}

// GAMES holds an old file alone and must not appear even as a heading. UTILS has two records, but
// its count and the closing totals take in just the new one.
TEST_F(ExportTest, ANewFilesListNamesOnlyTheAreasWithNewFiles) {
  FileEntry old = board::MakeEntry("OLD.ZIP", 10, "Old");
  old.added_day = DayFromDate(1, 2, 1994);
  FileEntry late = board::MakeEntry("LATE.ZIP", 10, "Late");
  late.added_day = DayFromDate(3, 20, 1994);
  board::WriteFile(dir_ / "DIRS/GAMES.DIR", board::DirectoryBytes({old}));
  board::WriteFile(dir_ / "DIRS/UTILS.DIR", board::DirectoryBytes({old, late}));
  // Both ways of saying where the list begins must give the same text: three days before the
  // clock's 03-22-1994 is 03-19-1994.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--format=text", "--new-days=3"},
        std::vector<std::string>{"--format=text", "--since=1994-03-19"}}) {
    RunResult r = Export(args);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output,
              "File areas\r\nNew files since 03-19-1994, listed 03-22-1994\r\n\r\n"
              "UTILS - Disk and File Utilities\r\n1 file, 10 bytes\r\n" +
                  std::string(79, '-') +
                  "\r\nLATE.ZIP            10 03-20-1994 Late\r\n\r\n"
                  "1 area, 1 file, 10 bytes.\r\n")
        << testing::PrintToString(args);
  }
}

// The old content must not survive at the start of the file, and with --output given nothing goes
// to standard output.
TEST_F(ExportTest, TheTextListIntoAFileReplacesItWhole) {
  board::WriteFile(dir_ / "files.txt", "the old list");
  RunResult r = Export({"--format=text", "--output=files.txt", "GAMES"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, "");
  std::string list = board::ReadFile(dir_ / "files.txt");
  EXPECT_EQ(list.rfind("File areas\r\n", 0), 0u) << list;
  EXPECT_NE(list.find("DOOM12.ZIP"), std::string::npos);
}

// A sysop's own style.css is theirs to keep; the pages use it.
TEST_F(ExportTest, AStylesheetQfxDidNotWriteIsLeftAlone) {
  std::string site = dir_ / "site";
  std::filesystem::create_directories(site);
  // This sheet lacks the header that qfx puts on its own, and that is how the export can tell it
  // is someone else's.
  board::WriteFile(site + "/style.css", "body { background: black; }\n");
  board::WriteFile(dir_ / "mine.css", "body { color: red; }\n");
  // Naming a sheet with --stylesheet does not give leave to replace the one in place: both runs
  // end with the same warning and the same file.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--format=html", "--output=site"},
        std::vector<std::string>{"--format=html", "--output=site", "--stylesheet=mine.css"}}) {
    RunResult r = Export(args);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors.rfind("qfx: warning: export: ", 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find("/site/style.css was not written by qfx export: left alone, and the "
                            "pages use it\n"),
              std::string::npos)
        << r.errors;
    // One line feed means one line, so the warning is given once and not for each page.
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    EXPECT_EQ(board::ReadFile(site + "/style.css"), "body { background: black; }\n");
    EXPECT_NE(board::ReadFile(site + "/games.html").find("href=\"style.css\""), std::string::npos);
  }
}

// The sheet is read before the site is begun, so a mistake in its path cannot leave a site half
// made.
TEST_F(ExportTest, AStylesheetThatIsNotThereStopsTheRunBeforeAnyPage) {
  RunResult r = Export({"--format=html", "--output=site", "--stylesheet=gone.css"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("gone.css: No such file or directory"), std::string::npos) << r.errors;
  EXPECT_FALSE(board::FileExists(dir_ / "site"));

  // Paths that exist but are no regular file give status 5 instead of 2. Reading /dev/zero to its
  // end would not come to an end, so the refusal has to come from what it is.
  for (const char* other : {"DIRS", "/dev/zero"}) {
    r = Export({"--format=html", "--output=site", std::string("--stylesheet=") + other});
    EXPECT_EQ(r.status, 5) << other;
    EXPECT_FALSE(board::FileExists(dir_ / "site")) << other;
  }

  board::WriteFile(dir_ / "mine.css", "pre { color: green; }\n");
  r = Export({"--format=html", "--output=site", "--stylesheet=mine.css"});
  ASSERT_EQ(r.status, 0) << r.errors;
  // The header goes in front of the user's own rules and marks the copy as written by qfx.
  EXPECT_EQ(board::ReadFile(dir_ / "site/style.css"),
            std::string(kCssHeader) + "pre { color: green; }\n");
  // Written by qfx, so the next export replaces it.
  r = Export({"--format=html", "--output=site"});
  ASSERT_EQ(r.status, 0) << r.errors;
  // The word stands in the built-in sheet and not in mine.css, so finding it shows that the copy
  // was replaced.
  EXPECT_NE(board::ReadFile(dir_ / "site/style.css").find("monospace"), std::string::npos);
}

// A title holds blanks: the long option keeps its value whole.
TEST_F(ExportTest, TheTitleIsOnEveryPage) {
  // The three escaped bytes are the UTF-8 form of U+2554, the character looked for in the pages
  // below. A title read in the board's code page would come out as three other characters.
  RunResult r = Export({"--format=html", "--output=site", "--title=The Dungeon \xE2\x95\x94 BBS"});
  ASSERT_EQ(r.status, 0) << r.errors;
  for (const char* page : {"index.html", "games.html", "new-files.html"}) {
    EXPECT_NE(
        board::ReadFile(dir_ / (std::string("site/") + page)).find("The Dungeon \u2554 BBS</a>"),
        std::string::npos)
        << page;
  }
}

}  // namespace
}  // namespace qfx
