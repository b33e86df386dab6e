// qfx find through the built binary: what it finds and how it shows it,
// its JSON against the export's schema, its refusals, and that it only
// reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/export_checks.h"
#include "support/record_checks.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RunBinary;
using testkit::SmallBoard;

// The expected lines share one layout: the area padded to 10 characters, then name and
// right-aligned size filling 24 together, then the date after two blanks. DOOM12.ZIP takes 10 and
// its size 7, so 7 blanks lie between them. On a pipe each line ends in CR LF.
const std::string kDoomLine = "GAMES     DOOM12.ZIP       2109342  03-01-1994  Doom shareware\r\n";
const std::string kTetrisLine =
    "GAMES     TETRIS.ARJ         48211  03-01-1994  Falling blocks\r\n";
// \x8E is the one CP437 byte for Ä; the hex escape stops there because S is no hex digit. The case
// that types k\xC3\xA4se holds a lower-case ä, which is \x84 in CP437, so it finds this record
// only if the folding pairs the two letters.
const std::string kKaseLine =
    "GAMES     KASE.ZIP              10  03-01-1994  K\x8ESE vom Berg\r\n";
// The word doom at the end makes this record a second hit for that pattern, so the cases can tell
// a search of both areas from one narrowed by --area or by a second pattern.
const std::string kPkzipLine =
    "UTILS     PKZ204G.ZIP       202574  03-01-1994  PKZIP archiver, not for doom\r\n";
// Without a description the line stops right after the date, with no trailing blanks.
const std::string kReadmeLine = "UTILS     README               100  03-01-1994\r\n";

// GAMES: DOOM12.ZIP with the small board's long description ("Nine
// levels"), TETRIS.ARJ and KASE.ZIP, whose description is CP437; UTILS
// two records; LONGAREA no directory file.
class FindE2eTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test and calls this before the body, so every test starts
  // from the same records. The order written here is the order the expected lines follow: GAMES
  // before UTILS, and within an area the records as listed.
  void SetUp() override {
    FileEntry kase = board::MakeEntry("KASE.ZIP", 10, "K\x8ESE vom Berg");
    board_.WriteDir(
        "GAMES", {testkit::Doom(), board::MakeEntry("TETRIS.ARJ", 48211, "Falling blocks"), kase});
    board_.WriteDir("UTILS",
                    {board::MakeEntry("PKZ204G.ZIP", 202574, "PKZIP archiver, not for doom"),
                     board::MakeEntry("README", 100)});
  }
  const std::string& dir() const { return board_.dir.path(); }

  SmallBoard board_;
};

// Status 0 means records were found, 1 that none were, and 64 that the command line was refused. A
// refusal leaves standard output empty. The missing directory file gives only a warning: its
// status 1 comes from finding nothing.
TEST_F(FindE2eTest, Cases) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"a word of a description", {"find", "doom"}, 0, kDoomLine + kPkzipLine, ""},
      {"any case", {"find", "FALLING"}, 0, kTetrisLine, ""},
      {"a word, not a part of one", {"find", "fall"}, 1, "", ""},
      {"a word of a long description", {"find", "levels"}, 0, kDoomLine, ""},
      {"a wildcard on names", {"find", "*.zip"}, 0, kDoomLine + kKaseLine + kPkzipLine, ""},
      {"a plain name matches itself", {"find", "readme"}, 0, kReadmeLine, ""},
      {"every pattern must find it", {"find", "doom", "nine"}, 0, kDoomLine, ""},
      {"a pattern that finds nothing", {"find", "doom", "quake"}, 1, "", ""},
      {"blanks part patterns", {"find", "doom nine"}, 0, kDoomLine, ""},
      {"typed in UTF-8, folded in CP437", {"find", "k\xC3\xA4se"}, 0, kKaseLine, ""},
      {"areas named", {"find", "--area=utils", "--area", "UTILS", "doom"}, 0, kPkzipLine, ""},
      {"after --, a dash word is a pattern", {"find", "--", "--area"}, 1, "", ""},
      {"an area without a directory file",
       {"find", "--area=LONGAREA", "doom"},
       1,
       "",
       "qfx: warning: LONGAREA: no directory file DIRS\\LONGAREA.DIR\n"},
      {"no pattern",
       {"find", "--area=GAMES"},
       64,
       "",
       "qfx: find: give a PATTERN to find; see qfx find --help\n"},
      {"an area the catalogue lacks",
       {"find", "--area=GMAES", "doom"},
       64,
       "",
       "qfx: find: no file area GMAES in the catalogue (did you mean 'GAMES'?); see qfx find "
       "--help\n"},
      {"a format it lacks",
       {"find", "--format=xml", "doom"},
       64,
       "",
       "qfx: find: --format is text or json, not \"xml\"; see qfx find --help\n"},
      {"an option it lacks",
       {"find", "--exact", "doom"},
       64,
       "",
       "qfx: find: unknown option '--exact'; see qfx find --help\n"},
      {"a slash option",
       {"find", "/u", "doom"},
       64,
       "",
       "qfx: find: the slash option /u is not find's; see qfx find --help\n"},
      {"a character CP437 lacks",
       {"find", "\xE2\x82\xAC"},
       64,
       "",
       "qfx: find: pattern \"\xE2\x82\xAC\": U+20AC (\xE2\x82\xAC) has no CP437 character; see "
       "qfx find --help\n"},
  };
  // One snapshot serves all the runs, so a difference at the end tells which file changed but not
  // which case changed it.
  board::Snapshot before = board::TakeSnapshot(dir());
  // The same with the search's fast path and without it.
  for (const char* slow : {"QFX_SLOW=", "QFX_SLOW=byte-scan"}) {
    for (const Case& c : cases) {
      BinaryResult r = RunBinary(c.args, dir(), {slow});
      EXPECT_EQ(r.status, c.status) << c.what << " " << slow << "\n" << r.err;
      EXPECT_EQ(r.out, c.out) << c.what << " " << slow;
      EXPECT_EQ(r.err, c.err) << c.what << " " << slow;
    }
  }
  EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir())), "");
}

// As list shows text: UTF-8 for a person, the board's bytes for a script.
TEST_F(FindE2eTest, TextForAPerson) {
  // The console option changes two things a pipe would get raw: \x8E becomes the two bytes
  // \xC3\x84, and CR LF becomes a lone LF.
  BinaryResult r = RunBinary({"--console=utf8", "find", "KASE.ZIP"}, dir());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "GAMES     KASE.ZIP              10  03-01-1994  K\xC3\x84SE vom Berg\n");
}

// Only reads: a board it may not write is searched all the same, and a
// dry run has nothing to tell.
TEST_F(FindE2eTest, OnlyReads) {
  for (const char* file :
       {"QF.DAT", "DATA/FBASES.DAT", "DATA/VERBOSE.DAT", "DIRS/GAMES.DIR", "DIRS/UTILS.DIR"})
    ::chmod((board_.dir / file).c_str(), 0444);
  BinaryResult r = RunBinary({"find", "levels"}, dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kDoomLine);
  r = RunBinary({"-n", "find", "levels"}, dir());
  EXPECT_EQ(r.out, kDoomLine);
  EXPECT_EQ(r.err, "qfx: dry run: no board file would have changed\n");
}

TEST_F(FindE2eTest, JsonIsTheExportsDocumentOfTheRecordsFound) {
  if (!testkit::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  std::string json_path = board_.dir / "found.json";
  // The fourth argument sends standard output to a file, which the checker then reads by its path.
  // The file lies in the board's directory, which does no harm as this test compares no snapshots.
  BinaryResult r = RunBinary({"find", "--format=json", "doom"}, dir(), {}, json_path);
  ASSERT_EQ(r.status, 0) << r.err;
  testkit::CheckResult check = testkit::CheckJsonDocument(json_path);
  if (check.status == testkit::kCheckerUnavailable) GTEST_SKIP() << check.out;
  ASSERT_EQ(check.status, 0) << check.out;
  // Area, name, ..., long description: one line per record found.
  EXPECT_EQ(check.out,
            "GAMES\tDOOM12.ZIP\t2109342\t2059\t57\t1994-03-01\t1994-03-22\t1999-12-31\t1\tSysop\t"
            "validated,hatched\tDoom shareware\tDoom v1.2\x1fNine levels\n"
            "UTILS\tPKZ204G.ZIP\t202574\t197\t0\t1994-03-01\t1994-03-22\t1999-12-31\t1\tSysop\t"
            "validated\tPKZIP archiver, not for doom\t\n");

  // Nothing found: a document of no area.
  r = RunBinary({"find", "--format=json", "quake"}, dir(), {}, json_path);
  // Status 1 still comes with a whole document. The same path is written again, so an empty result
  // from the checker also shows that nothing of the first document is left.
  EXPECT_EQ(r.status, 1);
  check = testkit::CheckJsonDocument(json_path);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "");
}

TEST_F(FindE2eTest, HelpNeedsNoBoard) {
  testkit::TempDir nowhere;
  BinaryResult r = RunBinary({"find", "--help"}, nowhere.path());
  EXPECT_EQ(r.status, 0);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the text begins with this line.
  EXPECT_EQ(r.out.rfind("Usage: qfx [GLOBAL OPTION ...] find\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("  --area=AREA "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qfx
