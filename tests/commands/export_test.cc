#include "commands/export.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <map>

#include "platform/real_disk.h"
#include "platform/run_error.h"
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
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    opens.emplace_back(path, mode);
    return ForwardingDisk::Open(path, mode, file);
  }
  std::vector<std::pair<std::string, OpenMode>> opens;
};

// The names of the files in a JSON export, in order, "AREA/NAME" each.
std::vector<std::string> ExportedNames(const std::string& json) {
  std::vector<std::string> names;
  std::string area;
  for (size_t at = 0; (at = json.find("{\"", at)) != std::string::npos; ++at) {
    auto value = [&json, at](const std::string& key) {
      size_t start = json.find("\"" + key + "\": \"", at);
      start += key.size() + 5;
      return json.substr(start, json.find('"', start) - start);
    };
    if (json.compare(at, 10, "{\"number\":") == 0) area = value("name");
    if (json.compare(at, 8, "{\"name\":") == 0) names.push_back(area + "/" + value("name"));
  }
  return names;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { board::WriteSampleBoard(dir_.path()); }

  RunResult Export(const std::vector<std::string>& args) {
    std::vector<std::string> all{"export"};
    all.insert(all.end(), args.begin(), args.end());
    return RunInProcess(all, dir_.path());
  }

  testkit::TempDir dir_;
};

TEST_F(ExportTest, OpensEveryBoardFileForReadingOnly) {
  RealDisk real;
  for (const char* format : {"--format=json", "--format=html"}) {
    ModeRecordingDisk disk(real);
    RunResult r =
        RunInProcess({"export", format, "--output=" + (dir_ / format)}, dir_.path(), disk);
    ASSERT_EQ(r.status, 0) << r.errors;
    std::map<std::string, int> opened;
    for (const auto& [path, mode] : disk.opens) {
      EXPECT_EQ(mode, OpenMode::kRead) << format << " opened " << path << " to write";
      ++opened[path];
    }
    for (const char* path : {"QF.DAT", "DATA\\FBASES.DAT", "DIRS\\GAMES.DIR", "DIRS\\UTILS.DIR",
                             "DIRS\\TEXTS.DIR", "DATA\\VERBOSE.DAT"}) {
      EXPECT_GT(opened[path], 0) << format << " never read " << path;
    }
  }
}

TEST_F(ExportTest, NamesTheBoardAndTheClocksTime) {
  RunResult r = Export({"--format", "json", "utils"});
  ASSERT_EQ(r.status, 0) << r.errors;
  char real[PATH_MAX];
  ASSERT_NE(::realpath(dir_.path().c_str(), real), nullptr);
  EXPECT_EQ(r.output.rfind("{\n", 0), 0u) << "no banner before the document";
  EXPECT_NE(r.output.find("\"board\": {\"directory\": \"" + std::string(real) +
                          "\", \"exported\": \"1994-03-22T00:00:00Z\"}"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(ExportedNames(r.output),
            (std::vector<std::string>{"UTILS/PKZ204G.ZIP", "UTILS/QEDIT.ZIP"}));
  EXPECT_EQ(r.errors, "");
}

TEST_F(ExportTest, SinceKeepsTheUploadsOfThatDayAndLater) {
  // GAMES gets two more records: one uploaded later, one whose day is no date.
  FileEntry late = board::MakeEntry("LATE.ZIP", 10);
  late.added_day = DayFromDate(4, 2, 1994);
  FileEntry undated = board::MakeEntry("UNDATED.ZIP", 10);
  undated.added_day = -5000000;
  board::WriteFile(dir_ / "DIRS/GAMES.DIR", board::ReadFile(dir_ / "DIRS/GAMES.DIR") +
                                                board::DirectoryBytes({late, undated}));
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
  RunResult r = Export({"--format=json", "--since=1994-03-23", "GAMES"});
  EXPECT_NE(r.output.find("\"since\": \"1994-03-23\""), std::string::npos);
  EXPECT_NE(r.output.find("\"uploaded\": \"1994-04-02\""), std::string::npos);
}

TEST_F(ExportTest, CommandLineMistakesAreSaidAndFail) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{}, "--format=json or --format=html is needed"},
      {{"--format=xml"}, "--format is json or html, not \"xml\""},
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
      {{"--format=json", "--output="}, "--output needs a path"},
  };
  for (const Case& c : cases) {
    RunResult r = Export(c.args);
    std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(r.status, kUsageStatus) << label;
    EXPECT_EQ(r.output, "") << label;
    EXPECT_EQ(r.errors.rfind("qfx: export: " + c.said, 0), 0u) << label << ": " << r.errors;
    EXPECT_NE(r.errors.find("; see qfx export --help\n"), std::string::npos) << label;
  }
  EXPECT_FALSE(board::FileExists(dir_ / "qfx-html"));
}

TEST_F(ExportTest, AreasAreTakenAsNamedOnceEach) {
  RunResult r = Export({"--format=json", "texts", "NOSUCH", "TEXTS GAMES", "--", "/Q"});
  EXPECT_EQ(r.status, 1) << "a name the catalogue lacks fails the run";
  EXPECT_EQ(r.errors,
            "qfx: warning: no file area NOSUCH in the catalogue\n"
            "qfx: warning: no file area /Q in the catalogue\n");
  EXPECT_EQ(ExportedNames(r.output),
            (std::vector<std::string>{"GAMES/DOOM12.ZIP", "GAMES/TETRIS.ARJ", "GAMES/NEWGAME.LZH",
                                      "GAMES/OLDGAME.ARC"}));
  size_t texts = r.output.find("\"name\": \"TEXTS\"");
  EXPECT_LT(texts, r.output.find("\"name\": \"GAMES\"")) << "in the order named";
  EXPECT_EQ(r.output.find("\"name\": \"TEXTS\"", texts + 1), std::string::npos);
}

TEST_F(ExportTest, AnAreaWithoutDirectoryFileHasNoFiles) {
  std::remove((dir_ / "DIRS/TEXTS.DIR").c_str());
  RunResult r = Export({"--format=json", "TEXTS", "UTILS"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("\"dir_file\": \"DIRS\\\\TEXTS.DIR\", \"dir_file_found\": false,\n"
                          "     \"files\": []}"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.errors,
            "qfx: warning: TEXTS: no directory file DIRS\\TEXTS.DIR, exported with no files\n");
  EXPECT_EQ(ExportedNames(r.output).size(), 2u);
}

TEST_F(ExportTest, AFailedReadEndsTheRunAsEveryCommandDoes) {
  board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "short");
  RunResult r = Export({"--format=json", "GAMES"});
  EXPECT_EQ(r.status, 100);
  EXPECT_NE(r.output.find("Runtime error 100 at read DATA\\VERBOSE.DAT."), std::string::npos);
  r = Export({"--format=html", "--output=" + (dir_ / "site"), "GAMES"});
  EXPECT_EQ(r.status, 100);
  EXPECT_FALSE(board::FileExists(dir_ / "site/games.html")) << "a page is whole or not there";
  EXPECT_FALSE(board::FileExists(dir_ / "site/index.html"));
}

TEST_F(ExportTest, BoardOfMinusCIsTheBoardAndTheSitesHome) {
  char real[PATH_MAX];
  ASSERT_NE(::realpath(dir_.path().c_str(), real), nullptr);
  RunResult r = RunInProcess({"-C", dir_.path(), "export", "--format=json", "TEXTS"}, "/");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("\"directory\": \"" + std::string(real) + "\""), std::string::npos)
      << r.output;
  r = RunInProcess({"-C", dir_.path(), "export", "--format=html", "--output=site"}, "/");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(board::FileExists(dir_ / "site/index.html")) << "relative to the board";
}

TEST_F(ExportTest, TheDocumentPassesAUtf8ConsoleUntranslated) {
  RunResult dos = Export({"--format=json", "GAMES"});
  RunResult utf8 =
      RunInProcess({"--console=utf8", "export", "--format=json", "GAMES"}, dir_.path());
  ASSERT_EQ(utf8.status, 0) << utf8.errors;
  EXPECT_EQ(utf8.output, dos.output);
}

TEST_F(ExportTest, DryRunWritesNothingAndSaysWhatItWould) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> would;
  } cases[] = {
      {{"--format=html", "UTILS"},
       {"qfx-html/utils.html", "qfx-html/style.css", "qfx-html/index.html"}},
      {{"--format=json", "--output=out/files.json"}, {"out/files.json"}},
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
  FaultyDisk counting(real);
  std::string site = dir_ / "site";
  std::vector<std::string> args{"export", "--format=html", "--output=" + site};
  ASSERT_EQ(RunInProcess(args, dir_.path(), counting).status, 0);
  std::map<std::string, std::string> whole;
  for (const auto& item : std::filesystem::directory_iterator(site)) {
    whole[item.path().filename().string()] = board::ReadFile(item.path().string());
  }
  std::filesystem::remove_all(site);

  int tried = 0;
  for (int64_t ordinal = 1; ordinal <= counting.count(); ++ordinal) {
    DiskOp op = counting.log()[static_cast<size_t>(ordinal - 1)].op;
    if (op == DiskOp::kFind || op == DiskOp::kClose) continue;
    for (const Fault& fault : FaultsFor(op)) {
      FaultyDisk faulty(real);
      faulty.FailAt(ordinal, fault);
      RunResult r = RunInProcess(args, dir_.path(), faulty);
      std::string label = Describe(counting.log()[static_cast<size_t>(ordinal - 1)]);
      EXPECT_TRUE(faulty.fired()) << label;
      if (r.status == 0) {
        EXPECT_EQ(r.output, "") << label;
      } else {
        EXPECT_NE(r.output.find("Runtime error "), std::string::npos) << label;
      }
      size_t pages = 0;
      if (std::filesystem::exists(site)) {
        for (const auto& item : std::filesystem::directory_iterator(site)) {
          ++pages;
          std::string name = item.path().filename().string();
          ASSERT_TRUE(whole.count(name)) << label << " left " << name;
          EXPECT_EQ(board::ReadFile(item.path().string()), whole[name]) << label << ": " << name;
        }
        std::filesystem::remove_all(site);
      }
      if (r.status == 0) {
        EXPECT_EQ(pages, whole.size()) << label;
      }
      ++tried;
    }
  }
  EXPECT_GT(tried, 20);
}

}  // namespace
}  // namespace qfx
