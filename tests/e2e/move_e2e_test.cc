// qfx move through the built binary: records and files after each case,
// its refusals with nothing changed, and its dry run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "e2e/curation_cases.h"
#include "support/curation_board.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RunBinary;
using testkit::TempDir;

// The state of the curation board as WriteCurationBoard leaves it, with
// `games` and `utils` as the records' part of each area.
std::string State(const std::string& games, const std::string& games_files,
                  const std::string& utils, const std::string& utils_files) {
  // Each piece begins with a space, so pieces can be joined in any number. Records stand in
  // directory order, a moved one behind those already in the area, while files stand in order of
  // name.
  return "GAMES:" + games + "\n  files:" + games_files + "\nUTILS:" + utils +
         "\n  files:" + utils_files + "\n";
}

// In these record pieces the text in the brackets is the record's description, which tells two
// records of one name apart.
const std::string kAlpha = " ALPHA.ZIP[1 Alpha 0]";
const std::string kBeta = " BETA.ZIP[1 Beta -1]";
const std::string kGone = " GONE.TXT[1 Gone -1]";
// GONE.TXT after a move without its file: the first number in the brackets goes from 1 to 3 when
// the record is flagged Offline.
const std::string kGoneOffline = " GONE.TXT[3 Gone -1]";
// DUP.ZIP has a record in both areas. The differing descriptions show which of the two is left
// after a refusal or a --replace.
const std::string kNewDup = " DUP.ZIP[1 New dup -1]";
const std::string kOldDup = " DUP.ZIP[1 Old dup -1]";
const std::string kOnly = " ONLYFILE.ZIP[1 Only file -1]";
// After the equals sign come the file's contents, which name the area it was made in. They travel
// with the file, so "games ALPHA.ZIP" listed under UTILS proves that the file itself was moved.
const std::string kAlphaFile = " ALPHA.ZIP=games ALPHA.ZIP";
const std::string kBetaFile = " BETA.ZIP=games BETA.ZIP";
const std::string kNewDupFile = " DUP.ZIP=games DUP.ZIP";
const std::string kOldDupFile = " DUP.ZIP=utils DUP.ZIP";
const std::string kGamesOnlyFile = " ONLYFILE.ZIP=games ONLYFILE.ZIP";
// UTILS holds this file without a record for it, which is why ONLYFILE.ZIP is refused for a file
// of that name and DUP.ZIP for a record.
const std::string kUtilsOnlyFile = " ONLYFILE.ZIP=utils ONLYFILE.ZIP";

// Must stay below the pieces: constants of one source file that are built at run time are
// initialised in the order they are defined, and this one joins the strings above.
const std::string kUntouched = State(kAlpha + kBeta + kGone + kNewDup + kOnly,
                                     kAlphaFile + kBetaFile + kNewDupFile + kGamesOnlyFile, kOldDup,
                                     kOldDupFile + kUtilsOnlyFile);

TEST(MoveE2eTest, Cases) {
  // A row gives a title, a change to the board beforehand or nullptr, the arguments, and then the
  // expected status, output, errors and state. Two kinds of failure differ here: a name already
  // taken in UTILS holds back just that record while the others move, with status 1, but a file
  // that cannot be moved, such as a link, stops the whole move, ALPHA.ZIP included.
  const testkit::CurationCase cases[] = {
      {"a record and its file",
       nullptr,
       {"move", "GAMES", "ALPHA.ZIP", "--to=UTILS"},
       0,
       "GAMES ALPHA.ZIP: moved to UTILS\r\n",
       "",
       State(kBeta + kGone + kNewDup + kOnly, kBetaFile + kNewDupFile + kGamesOnlyFile,
             kOldDup + kAlpha, kAlphaFile + kOldDupFile + kUtilsOnlyFile)},
      {"wildcards in any case; the names UTILS holds are refused",
       nullptr,
       {"move", "games", "*.zip", "--to", "utils"},
       1,
       "GAMES ALPHA.ZIP: moved to UTILS\r\nGAMES BETA.ZIP: moved to UTILS\r\n",
       "qfx: move: GAMES DUP.ZIP: area UTILS has a record of that name (--replace replaces it); "
       "not moved\n"
       "qfx: move: GAMES ONLYFILE.ZIP: area UTILS has a file of that name (--replace replaces "
       "it); not moved\n",
       State(kGone + kNewDup + kOnly, kNewDupFile + kGamesOnlyFile, kOldDup + kAlpha + kBeta,
             kAlphaFile + kBetaFile + kOldDupFile + kUtilsOnlyFile)},
      {"a record whose file is missing moves alone, flagged Offline",
       nullptr,
       {"move", "GAMES", "G?NE.*", "--to=UTILS"},
       0,
       "GAMES GONE.TXT: moved to UTILS (its file is missing: flagged Offline)\r\n",
       "",
       State(kAlpha + kBeta + kNewDup + kOnly,
             kAlphaFile + kBetaFile + kNewDupFile + kGamesOnlyFile, kOldDup + kGoneOffline,
             kOldDupFile + kUtilsOnlyFile)},
      {"--replace: the record and the file there go",
       nullptr,
       {"move", "GAMES", "DUP.ZIP", "ONLYFILE.ZIP", "--to=UTILS", "--replace"},
       0,
       "GAMES DUP.ZIP: moved to UTILS (replacing the one there)\r\n"
       "GAMES ONLYFILE.ZIP: moved to UTILS (replacing the one there)\r\n",
       "",
       State(kAlpha + kBeta + kGone, kAlphaFile + kBetaFile, kNewDup + kOnly,
             kNewDupFile + kGamesOnlyFile)},
      {"a NAME that matches nothing: a warning, status 1, the rest moved",
       nullptr,
       {"move", "GAMES", "NOPE.ZIP", "BETA.ZIP", "--to=UTILS"},
       1,
       "GAMES BETA.ZIP: moved to UTILS\r\n",
       "qfx: warning: no record NOPE.ZIP in area GAMES\n",
       State(kAlpha + kGone + kNewDup + kOnly, kAlphaFile + kNewDupFile + kGamesOnlyFile,
             kOldDup + kBeta, kBetaFile + kOldDupFile + kUtilsOnlyFile)},
      {"an area the catalogue lacks",
       nullptr,
       {"move", "GAMES", "BETA.ZIP", "--to=NOWHERE"},
       1,
       "",
       "no file area NOWHERE in the catalogue",
       kUntouched},
      {"a link in place of the file is not moved, nor anything else",
       [](const std::string& d) {
         ::unlink((d + "/FILES/GAMES/BETA.ZIP").c_str());
         // The file is unlinked first because symlink fails when the name exists. A failed ASSERT
         // in this lambda leaves only the lambda, not the test that calls it.
         ASSERT_EQ(
             ::symlink((d + "/DATA/VERBOSE.DAT").c_str(), (d + "/FILES/GAMES/BETA.ZIP").c_str()),
             0);
       },
       {"move", "GAMES", "ALPHA.ZIP", "BETA.ZIP", "--to=UTILS"},
       1,
       "",
       "qfx: move: GAMES BETA.ZIP cannot be moved to UTILS BETA.ZIP (error 5): a link, or a "
       "directory on another file system; nothing was moved\n",
       State(kAlpha + kBeta + kGone + kNewDup + kOnly,
             kAlphaFile + " BETA.ZIP=<link>" + kNewDupFile + kGamesOnlyFile, kOldDup,
             kOldDupFile + kUtilsOnlyFile)},
      {"a directory file without write permission",
       [](const std::string& d) { ::chmod((d + "/DIRS/UTILS.DIR").c_str(), 0444); },
       {"move", "GAMES", "BETA.ZIP", "--to=UTILS"},
       5,
       "Runtime error 005 at open DIRS\\UTILS.DIR.\r\n",
       "read-only",
       kUntouched},
  };
  // Each expected state starts from the board as WriteCurationBoard leaves it, not from the result
  // of the row before, so rows can be added or reordered freely.
  for (const testkit::CurationCase& c : cases) testkit::ExpectCurationCase(c);
}

// Refused before anything is read: 64, and the board as it was.
TEST(MoveE2eTest, UsageMistakes) {
  // Each row breaks one rule of the command line, and `err` is the text that belongs to that
  // refusal. The names "../QF.DAT" and ".." are refused for different reasons, the separator and
  // the two dots, so each needs its own row. /q, which add, flag and refresh accept elsewhere in
  // these tests, is a mistake for move.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"move", "GAMES", "ALPHA.ZIP"}, "give the area to move to with --to=AREA"},
      {{"move", "GAMES", "--to=UTILS"}, "give AREA and at least one NAME"},
      {{"move", "GAMES", "../QF.DAT", "--to=UTILS"}, "name holds a path separator"},
      {{"move", "GAMES", "..", "--to=UTILS"}, "name holds \"..\""},
      {{"move", "GAMES", "A|B", "--to=UTILS"}, "a character DOS forbids"},
      {{"move", "GAMES", "ALPHA.ZIP", "--to=GAMES"}, "the one the records are in"},
      {{"move", "GAMES", "ALPHA.ZIP", "--to=UTILS", "--frob"}, "unknown option '--frob'"},
      {{"move", "GAMES", "ALPHA.ZIP", "--to=UTILS", "/q"}, ""},
  };
  for (const Case& c : cases) testkit::ExpectUsageMistake(c.args, c.err);
}

// A dry run must report like a real one while leaving the board alone, so both its messages and
// the files are checked.
TEST(MoveE2eTest, DryRunSaysWhatItWouldDoAndChangesNothing) {
  TempDir dir;
  board::WriteCurationBoard(dir.path());
  // Taken before the run, as the comparison at the end needs the files as they were.
  board::Snapshot before = board::TakeSnapshot(dir.path());
  // -n stands before the command name, unlike move's own options, which follow it.
  BinaryResult r = RunBinary({"-n", "move", "GAMES", "ALPHA.ZIP", "--to=UTILS"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // Standard output is the same line a real move prints, as in the first row of Cases. Only the
  // error output says that nothing was changed.
  EXPECT_EQ(r.out, "GAMES ALPHA.ZIP: moved to UTILS\r\n");
  EXPECT_NE(r.err.find("qfx: dry run: no board file was changed"), std::string::npos) << r.err;
  // The error output also has to mention UTILS.DIR, the directory file that a real move would have
  // added the record to.
  EXPECT_NE(r.err.find("UTILS.DIR"), std::string::npos) << r.err;
  // Two views of the same promise: the snapshots compare the board's files before and after, and
  // the state below compares records and files with the constant that the refused moves use.
  EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir.path())), "");
  EXPECT_EQ(board::CurationState(dir.path()), kUntouched);
}

}  // namespace
}  // namespace qfx
