// The Linux front door of the built binary: help, version, the board
// directory, the console text options, the area list, and the lines on
// standard error, each run from where it matters (a board, or a directory
// that is none).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "app/command_table.h"
#include "app/version.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::kBanner;
using testkit::kUsage;
using testkit::RealPath;
using testkit::RunBinary;
using testkit::TempDir;

// Where a case runs: in the sample board, or in an empty directory that is
// no board (BOARD in its words and texts stands for the board's real path).
enum class Where { kBoard, kNowhere };

// One run and what must come of it. BOARD, HERE and LIST-GAMES in the words and texts are filled
// in before use, as the paths differ from run to run. The last two members have defaults, so a row
// may leave them out.
struct Case {
  const char* label;
  Where where;
  std::vector<std::string> args;
  int status;
  // Exactly these bytes when given; else every piece of `out_has` is there.
  std::optional<std::string> out;
  // Looked at whether or not `out` is given, so rows with exact bytes leave it empty.
  std::vector<std::string> out_has;
  std::string err;  // exactly
  // NAME=value settings for the run under test; the run that makes the LIST-GAMES bytes does not
  // get them.
  std::vector<std::string> env = {};
  // Changes the board after the LIST-GAMES bytes were taken and before the run under test; null
  // leaves the sample board as it is.
  std::function<void(const std::string& board)> arrange = nullptr;
};

// Each search resumes behind the text just put in, so a `to` that itself holds `from` is not
// replaced again and the loop ends. In "a\r\nb" with CR LF turned into LF, the match at 1 gives
// "a\nb" and the search goes on from 2. `from` must not be empty, as an empty string is found at
// every position.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// `qfx list GAMES` on the sample board, as a pipe gets it.
std::string ListGamesBytes(const std::string& board) {
  // The rows that expect LIST-GAMES compare with this run, not with fixed text: they show that an
  // option or a warning leaves list's bytes alone, not what those bytes are.
  return RunBinary({"list", "GAMES"}, board).out;
}

void MakeAllReadOnly(const std::string& dir) {
  for (const char* file : {"/QF.DAT", "/DATA/FBASES.DAT", "/DATA/VERBOSE.DAT", "/DIRS/GAMES.DIR",
                           "/DIRS/UTILS.DIR", "/DIRS/TEXTS.DIR"})
    ::chmod((dir + file).c_str(), 0444);
}

// Statuses in the table follow one scheme: 64 for a command line that is refused, and the number
// in the "Runtime error" line where one is printed, so 002 ends with 2 and 005 with 5. A warning
// alone leaves the status at 0, as with an unknown area given to list.
TEST(FrontDoorBinaryTest, Cases) {
  const std::string help_head = "Usage: qfx [GLOBAL OPTION ...] COMMAND [ARGUMENT ...]\n";
  // The blank at the end keeps a command word from matching a longer one that starts the same. The
  // usage of export has a line end there, so its row spells the line out.
  auto help_of = [](const std::string& command) {
    return "Usage: qfx [GLOBAL OPTION ...] " + command + " ";
  };
  // A row gives either exact bytes or std::nullopt and a list of pieces. Pieces suit texts such as
  // the help, which may gain lines without breaking the row. An empty string is not the same as
  // nullopt: it demands that nothing at all is printed.
  const std::vector<Case> cases = {
      {"--help needs no board",
       Where::kNowhere,
       {"--help"},
       0,
       std::nullopt,
       {help_head, "\n  add ", "\n  list ", "\n  refresh ", "\n  flag ", "\n  areas ", "/#XXX",
        "/v ", "-C DIR, --board=DIR", "-n, --dry-run", "--console=utf8", "--no-warnings",
        "QFX_DRIVE_X", "Exit status:", "101", "qfx(1)"},
       ""},
      {"-h before a command: the command's help",
       Where::kBoard,
       {"-h", "list", "GAMES"},
       0,
       std::nullopt,
       {help_of("list")},
       ""},
      {"--help after the command word, outside a board",
       Where::kNowhere,
       {"list", "GAMES", "--help"},
       0,
       std::nullopt,
       {help_of("list") + "[option ...] [area ...]\n", "  /f ", "  /u ", "Examples:\n",
        "qfx list /u /f GAMES"},
       ""},
      {"-h after the command word",
       Where::kNowhere,
       {"-n", "check", "-h"},
       0,
       std::nullopt,
       {help_of("check"), "  --dupes ", "  --hash ", "qfx check --dupes --hash"},
       ""},
      {"--help among flag's tokens",
       Where::kNowhere,
       {"flag", "+F", "--help", "GAMES"},
       0,
       std::nullopt,
       {help_of("flag"), "  /q "},
       ""},
      {"among flag's tokens -h clears Hatched",
       Where::kBoard,
       {"flag", "-h", "TEXTS"},
       0,
       kBanner + "TEXTS FILES\\TEXTS\\ - \r\n0 Files refreshed\r\n",
       {},
       ""},
      {"--help of an unknown command word: the general help",
       Where::kNowhere,
       {"lsit", "--help"},
       0,
       std::nullopt,
       {help_head},
       ""},
      {"help alone",
       Where::kNowhere,
       {"help"},
       0,
       std::nullopt,
       {help_head, "\n  help [command]\n"},
       ""},
      {"help COMMAND",
       Where::kNowhere,
       {"help", "export"},
       0,
       std::nullopt,
       {"Usage: qfx [GLOBAL OPTION ...] export\n", "  --format=json|html|text\n",
        "  --since=YYYY-MM-DD "},
       ""},
      {"help of no command",
       Where::kNowhere,
       {"help", "lsit"},
       64,
       "",
       {},
       "qfx: unknown command word 'lsit' (did you mean 'list'?); see qfx --help\n"},
      {"help of two commands",
       Where::kNowhere,
       {"help", "list", "add"},
       64,
       "",
       {},
       "qfx: help takes one command word; see qfx --help\n"},
      {"--version",
       Where::kNowhere,
       {"--version"},
       0,
       std::string("qfx ") + QFX_VERSION + "\n",
       {},
       ""},
      {"no arguments: the board's usage", Where::kNowhere, {}, 0, kBanner + kUsage, {}, ""},
      {"an unknown command keeps the board's line and fails",
       Where::kBoard,
       {"nonsense"},
       64,
       kBanner + "nonsense?  Unknown command\r\n",
       {},
       "qfx: unknown command word 'nonsense'; see qfx --help\n"},
      {"a typo of a command word",
       Where::kBoard,
       {"lsit", "GAMES"},
       64,
       kBanner + "lsit?  Unknown command\r\n",
       {},
       "qfx: unknown command word 'lsit' (did you mean 'list'?); see qfx --help\n"},
      {"a command word in capitals",
       Where::kBoard,
       {"REFRESH", "GAMES"},
       64,
       kBanner + "REFRESH?  Unknown command\r\n",
       {},
       "qfx: unknown command word 'REFRESH' (did you mean 'refresh'?); see qfx --help\n"},
      {"after -- a dash word is a command word",
       Where::kBoard,
       {"--", "-x"},
       64,
       kBanner + "-x?  Unknown command\r\n",
       {},
       "qfx: unknown command word '-x'; see qfx --help\n"},
      {"an area typed wrong gets the nearest names",
       Where::kBoard,
       {"list", "GMAES", "NOPE"},
       0,
       kBanner,
       {},
       "qfx: warning: no file area GMAES in the catalogue (did you mean 'GAMES'?)\n"
       "qfx: warning: no file area NOPE in the catalogue\n"},
      {"refresh keeps the board's line for it",
       Where::kBoard,
       {"refresh", "/q", "TEXT"},
       0,
       kBanner + "TEXT does not exist as a file area\r\n",
       {},
       "qfx: warning: no file area TEXT in the catalogue (did you mean 'TEXTS'?)\n"},
      {"a flag token of no flag",
       Where::kBoard,
       {"flag", "+Z", "+", "TEXTS"},
       0,
       kBanner + "TEXTS FILES\\TEXTS\\ - \r\n0 Files refreshed\r\n",
       {},
       "qfx: warning: flag token +Z names no flag and is passed over: +X sets and -X clears flag "
       "X, one of F V H R O P\n"
       "qfx: warning: flag token + names no flag and is passed over: +X sets and -X clears flag "
       "X, one of F V H R O P\n"},
      {"a slash option in the other case",
       Where::kBoard,
       {"list", "/F", "/Unvalidated", "/x", "GAMES"},
       0,
       "LIST-GAMES",
       {},
       "qfx: warning: /F is passed over: list takes no /F (did you mean /f?)\n"
       "qfx: warning: /Unvalidated is passed over: list takes no /U (did you mean /u?)\n"},
      {"add's /u is its /U",
       Where::kBoard,
       {"-n", "add", "/u", "/Q", "TEXTS"},
       0,
       kBanner + "TEXTS FILES\\TEXTS\\ - No new files to add\r\n",
       {},
       "qfx: warning: /u is passed over: add takes no /u (did you mean /U?)\n"
       "qfx: warning: /Q is passed over: add takes no /Q (did you mean /q?)\n"
       "qfx: dry run: no board file would have changed\n"},
      {"a global option after the command word",
       Where::kNowhere,
       {"list", "-C", "BOARD", "GAMES"},
       64,
       "",
       {},
       "qfx: -C is a global option: it goes before the command word, as in: qfx -C BOARD list "
       "GAMES\n"},
      {"pack --dry-run",
       Where::kBoard,
       {"pack", "--dry-run"},
       64,
       "",
       {},
       "qfx: --dry-run is a global option: it goes before the command word, as in: qfx -n "
       "pack\n"},
      {"--board= after flag's tokens",
       Where::kNowhere,
       {"flag", "+F", "--board=BOARD", "GAMES"},
       64,
       "",
       {},
       "qfx: --board=BOARD is a global option: it goes before the command word, as in: qfx "
       "--board=BOARD flag +F GAMES\n"},
      {"a long option typed wrong",
       Where::kBoard,
       {"check", "--dupe"},
       64,
       "",
       {},
       "qfx: check: unknown option '--dupe' (did you mean '--dupes'?); see qfx check --help\n"},
      {"pack takes no area",
       Where::kBoard,
       {"pack", "GAMES"},
       64,
       "",
       {},
       "qfx: pack: unexpected word 'GAMES': pack works on every directory file; see qfx pack "
       "--help\n"},
      {"--quiet: no banner, the records and counts stay",
       Where::kBoard,
       {"--quiet", "flag", "/q", "TEXTS"},
       0,
       "TEXTS FILES\\TEXTS\\ - \r\n0 Files refreshed\r\n",
       {},
       ""},
      {"--quiet without a command: the usage alone",
       Where::kNowhere,
       {"--quiet"},
       0,
       kUsage,
       {},
       ""},
      {"a lock timeout that is no number of seconds",
       Where::kBoard,
       {"list", "GAMES"},
       0,
       "LIST-GAMES",
       {},
       "qfx: warning: QFX_LOCK_TIMEOUT=5s is not whole seconds in digits (such as 300): waiting "
       "up to 60 seconds\n",
       {"QFX_LOCK_TIMEOUT=5s"}},
      {"a negative lock timeout",
       Where::kBoard,
       {"--no-warnings", "list", "GAMES"},
       0,
       "LIST-GAMES",
       {},
       "",
       {"QFX_LOCK_TIMEOUT=-1"}},
      {"an unknown global option",
       Where::kNowhere,
       {"--frobnicate", "list"},
       64,
       "",
       {},
       "qfx: unknown option '--frobnicate'; see qfx --help\n"},
      {"--console takes utf8 or dos",
       Where::kNowhere,
       {"--console=cp437", "list"},
       64,
       "",
       {},
       "qfx: option --console takes utf8 or dos; see qfx --help\n"},
      {"-C needs its directory",
       Where::kNowhere,
       {"-C"},
       64,
       "",
       {},
       "qfx: option -C needs a directory; see qfx --help\n"},
      {"-C names the board",
       Where::kNowhere,
       {"-C", "BOARD", "list", "GAMES"},
       0,
       "LIST-GAMES",
       {},
       ""},
      {"--board= and -CDIR too",
       Where::kNowhere,
       {"--board=BOARD", "areas", "--names"},
       0,
       "GAMES\r\nUTILS\r\nTEXTS\r\n",
       {},
       ""},
      {"-CDIR", Where::kNowhere, {"-CBOARD", "list", "GAMES"}, 0, "LIST-GAMES", {}, ""},
      {"a missing -C directory",
       Where::kNowhere,
       {"-C", "BOARD/nowhere", "list"},
       3,
       "",
       {},
       "qfx: board directory BOARD/nowhere: No such file or directory\n"},
      {"-C of a file",
       Where::kNowhere,
       {"-C", "BOARD/QF.DAT", "list"},
       3,
       "",
       {},
       "qfx: board directory BOARD/QF.DAT: Not a directory\n"},
      {"no board here",
       Where::kNowhere,
       {"list", "GAMES"},
       2,
       kBanner + "Runtime error 002 at open QF.DAT.\r\n",
       {},
       "qfx: open QF.DAT (HERE/QF.DAT): No such file or directory; run qfx in the board's "
       "directory or give -C DIR\n"},
      {"no board where -C says",
       Where::kNowhere,
       {"-C", "BOARD/FILES", "areas"},
       2,
       "Runtime error 002 at open QF.DAT.\r\n",
       {},
       "qfx: open QF.DAT (BOARD/FILES/QF.DAT): No such file or directory; is BOARD/FILES the "
       "board's directory?\n"},
      {"a missing catalogue through a drive",
       Where::kBoard,
       {"list", "GAMES"},
       3,
       kBanner + "Runtime error 003 at open C:\\QF\\DATA\\FBASES.DAT.\r\n",
       {},
       "qfx: open C:\\QF\\DATA\\FBASES.DAT (BOARD/QF/DATA/FBASES.DAT): No such file or "
       "directory\n",
       {"QFX_DRIVE_C=BOARD"},
       [](const std::string& board) {
         board::WriteFile(board + "/QF.DAT", board::HostSettingsBytes("C:\\QF\\DATA\\", "", 1));
       }},
      {"an unmapped drive names its variable",
       Where::kBoard,
       {"list", "GAMES"},
       3,
       kBanner + "Runtime error 003 at open d:\\DATA\\FBASES.DAT.\r\n",
       {},
       "qfx: drive D: is not mapped: set QFX_DRIVE_D\n",
       {},
       [](const std::string& board) {
         // The lower-case drive letter shows both spellings: the board's own error line repeats
         // the path as the settings hold it, d:\, while the message names the drive and its
         // variable in capitals.
         board::WriteFile(board + "/QF.DAT", board::HostSettingsBytes("d:\\DATA\\", "DIRS\\", 2));
       }},
      {"a read-only directory file",
       Where::kBoard,
       {"flag", "+F", "TEXTS"},
       5,
       kBanner + "TEXTS FILES\\TEXTS\\ - Runtime error 005 at open DIRS\\TEXTS.DIR.\r\n",
       {},
       "qfx: open DIRS\\TEXTS.DIR (BOARD/DIRS/TEXTS.DIR): read-only (no write permission bit)\n",
       {},
       [](const std::string& board) { ::chmod((board + "/DIRS/TEXTS.DIR").c_str(), 0444); }},
      {"an area the catalogue lacks",
       Where::kBoard,
       {"list", "GAMES", "NOPE"},
       0,
       "LIST-GAMES",
       {},
       "qfx: warning: no file area NOPE in the catalogue\n"},
      {"--no-warnings",
       Where::kBoard,
       {"--no-warnings", "list", "GAMES", "NOPE"},
       0,
       "LIST-GAMES",
       {},
       ""},
      {"--no-warnings keeps the failures",
       Where::kNowhere,
       {"--no-warnings", "list"},
       2,
       kBanner + "Runtime error 002 at open QF.DAT.\r\n",
       {},
       "qfx: open QF.DAT (HERE/QF.DAT): No such file or directory; run qfx in the board's "
       "directory or give -C DIR\n"},
      {"a dry run of list",
       Where::kBoard,
       {"-n", "list", "GAMES"},
       0,
       "LIST-GAMES",
       {},
       "qfx: dry run: no board file would have changed\n"},
      {"--console=dos on a pipe",
       Where::kBoard,
       {"--console=dos", "list", "GAMES"},
       0,
       "LIST-GAMES",
       {},
       ""},
      {"areas needs no write permission",
       Where::kBoard,
       {"areas", "utils", "NOPE"},
       0,
       std::nullopt,
       {"1  UTILS  Disk and File Utilities  FILES\\UTILS\\  BOARD/FILES/UTILS/  "},
       "qfx: warning: no file area NOPE in the catalogue\n",
       {},
       MakeAllReadOnly},
      {"areas: missing file, unmapped drive",
       Where::kBoard,
       {"areas"},
       0,
       std::nullopt,
       {"0  GAMES  Games  FILES\\GAMES\\  BOARD/FILES/GAMES/  ", "-  DIRS\\GAMES.DIR (missing)\r\n",
        "1  FAR    Far    Q:\\FAR\\       drive not mapped  ", "-  DIRS\\FAR.DIR (missing)\r\n"},
       "",
       {},
       [](const std::string& board) {
         board::WriteFile(board + "/DATA/FBASES.DAT",
                          board::CatalogueBytes(
                              {{"GAMES", "Games", "FILES\\GAMES\\"}, {"FAR", "Far", "Q:\\FAR\\"}}));
         ::unlink((board + "/DIRS/GAMES.DIR").c_str());
       }},
      {"areas takes no slash option",
       Where::kBoard,
       {"areas", "--long"},
       64,
       "",
       {},
       "qfx: areas: unknown option '--long'; see qfx areas --help\n"},
  };
  // Each row gets a fresh board and a fresh empty directory, since commands such as flag and add
  // may write and `arrange` alters files on purpose.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir board_dir;
    TempDir nowhere;
    board::WriteSampleBoard(board_dir.path());
    // Messages and listings name the resolved path, so the expected text must too; it matters
    // where the temporary directory is reached through a link.
    const std::string board = RealPath(board_dir.path());
    const std::string here = RealPath(c.where == Where::kBoard ? board : nowhere.path());
    // Taken before `arrange`, which may leave a board that list cannot read.
    std::string list_games = ListGamesBytes(board);
    if (c.arrange) c.arrange(board);
    // The innermost call goes first, and the later ones also run over what it put in, so the
    // list's bytes must not hold BOARD or HERE, nor the board's path HERE. Matching is by exact
    // case: in BOARD/nowhere only the first word changes, and --board=BOARD keeps its option name.
    auto fill = [&](const std::string& text) {
      return Replace(Replace(Replace(text, "LIST-GAMES", list_games), "BOARD", board), "HERE",
                     here);
    };
    std::vector<std::string> args, env;
    for (const std::string& a : c.args) args.push_back(fill(a));
    for (const std::string& e : c.env) env.push_back(fill(e));

    BinaryResult run = RunBinary(args, here, env);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (c.out) {
      EXPECT_EQ(run.out, fill(*c.out));
    }
    for (const std::string& piece : c.out_has)
      EXPECT_NE(run.out.find(fill(piece)), std::string::npos) << fill(piece) << "\n" << run.out;
    // Standard error is compared in every row, so an empty `err` means the run must stay silent
    // there.
    EXPECT_EQ(run.err, fill(c.err));
  }
}

TEST(FrontDoorBinaryTest, AreasShowsTheCatalogueInColumns) {
  TempDir dir;
  board::WriteSampleBoard(dir.path());
  const std::string board = RealPath(dir.path());
  BinaryResult run = RunBinary({"areas"}, dir.path());
  EXPECT_EQ(run.status, 0);
  // The host column is as wide as its widest entry, whatever the board's path.
  std::string host_head = "LINUX PATH";
  // The heading is padded to the longest host path: the board's path plus the 13 characters of
  // /FILES/GAMES/, the same length for all three areas. With a board path of 20 characters that is
  // 33, so the 10 characters of LINUX PATH get 23 blanks. Because 13 is already more than 10,
  // resize never cuts the heading.
  host_head.resize(board.size() + std::string("/FILES/GAMES/").size(), ' ');
  // Record counts are right-aligned under RECORDS, and an area without records shows 0, where a
  // missing directory file shows -.
  EXPECT_EQ(run.out, "#  NAME   TITLE                     PATH          " + host_head +
                         "  RECORDS  DIRECTORY FILE\r\n"
                         "0  GAMES  Games and Amusements      FILES\\GAMES\\  " +
                         board + "/FILES/GAMES/        4  DIRS\\GAMES.DIR\r\n" +
                         "1  UTILS  Disk and File Utilities   FILES\\UTILS\\  " + board +
                         "/FILES/UTILS/        2  DIRS\\UTILS.DIR\r\n" +
                         "2  TEXTS  Text Files and Magazines  FILES\\TEXTS\\  " + board +
                         "/FILES/TEXTS/        0  DIRS\\TEXTS.DIR\r\n");
  EXPECT_EQ(run.err, "");
}

// The general help and each command's, in every spelling that asks for it.
TEST(FrontDoorBinaryTest, HelpIsHostTextAndTheSameForEverySpelling) {
  // One empty directory serves all the runs: help must not need a board, even when a command word
  // comes with it.
  TempDir nowhere;
  // Three levels: groups of spellings that must print the same, the spellings in a group, and the
  // words of one command line. The first group is the general help; the loop below adds one for
  // each command.
  std::vector<std::vector<std::vector<std::string>>> spellings = {
      {{"--help"}, {"-h"}, {"help"}, {"help", "--help"}}};
  // Taken from the program's own command table, so a command added there is tested here without a
  // change.
  for (const CommandInfo& command : Commands()) {
    std::string name(command.name);
    std::vector<std::vector<std::string>> asked = {
        {name, "--help"}, {"--help", name}, {"help", name}, {"-n", name, "GAMES", "--help"}};
    // For flag, -h is a token that clears the Hatched flag, so only the long --help asks for its
    // help after the command word.
    if (name != "flag") asked.push_back({name, "-h"});
    spellings.push_back(asked);
  }
  for (const auto& asked : spellings) {
    // The first spelling is the measure for the others: its status, standard error and text are
    // checked, the others only for equal text.
    BinaryResult first = RunBinary(asked[0], nowhere.path());
    SCOPED_TRACE(asked[0][0]);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    for (const auto& args : asked) EXPECT_EQ(RunBinary(args, nowhere.path()).out, first.out);
    // UTF-8 (here plain ASCII) with LF line ends, and no line wider than a terminal.
    EXPECT_EQ(first.out.find('\r'), std::string::npos);
    size_t start = 0;
    // A line's length is `end - start`, without its line feed, and at most 79 passes. For
    // "ab\ncd\n" the pairs are 0 and 2, then 3 and 5. `start` must move before `end`, which is
    // searched from it.
    for (size_t end = first.out.find('\n'); end != std::string::npos;
         start = end + 1, end = first.out.find('\n', start)) {
      EXPECT_LE(end - start, 79u) << first.out.substr(start, end - start);
    }
    // Holds whether char is signed or not: a byte above 127 is either negative or too large, and
    // both fail. Tabs fail too. The code is printed as a number because the character may not be
    // visible.
    for (char c : first.out) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << int(c);
  }
}

TEST(FrontDoorBinaryTest, Utf8ConsoleOnAPipeHasLineFeedsAndGlyphs) {
  TempDir dir;
  board::WriteSampleBoard(dir.path());
  BinaryResult dos = RunBinary({"list", "GAMES"}, dir.path());
  // The comparison below works because the sample's listing has only ASCII text: a CP437 byte
  // above 127 would become two or three bytes in UTF-8 and differ from the board's bytes.
  BinaryResult utf8 = RunBinary({"--console=utf8", "list", "GAMES"}, dir.path());
  EXPECT_EQ(utf8.status, 0);
  // The sample's long text holds an empty line, stored as CR CR: each CR
  // of the store is a line end of the display, so only LFs remain.
  EXPECT_EQ(utf8.out, Replace(dos.out, "\r\n", "\n"));
  // Replacing pairs would leave a lone CR standing, and the two texts could still be equal with
  // one in each, so this looks for it separately.
  EXPECT_EQ(utf8.out.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace qfx
