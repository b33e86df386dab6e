// The Linux front door of the built binary: help, version, the board
// directory, the console text options, the area list, and the lines on
// standard error, each run from where it matters (a board, or a directory
// that is none).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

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

struct Case {
  const char* label;
  Where where;
  std::vector<std::string> args;
  int status;
  // Exactly these bytes when given; else every piece of `out_has` is there.
  std::optional<std::string> out;
  std::vector<std::string> out_has;
  std::string err;  // exactly
  std::vector<std::string> env = {};
  std::function<void(const std::string& board)> arrange = nullptr;
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// `qfx list GAMES` on the sample board, as a pipe gets it.
std::string ListGamesBytes(const std::string& board) {
  return RunBinary({"list", "GAMES"}, board).out;
}

void MakeAllReadOnly(const std::string& dir) {
  for (const char* file : {"/QF.DAT", "/DATA/FBASES.DAT", "/DATA/VERBOSE.DAT", "/DIRS/GAMES.DIR",
                           "/DIRS/UTILS.DIR", "/DIRS/TEXTS.DIR"})
    ::chmod((dir + file).c_str(), 0444);
}

TEST(FrontDoorBinaryTest, Cases) {
  const std::string help_head = "Usage: qfx [GLOBAL OPTION ...] COMMAND [ARGUMENT ...]\n";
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
      {"-h before a command",
       Where::kBoard,
       {"-h", "list", "GAMES"},
       0,
       std::nullopt,
       {help_head},
       ""},
      {"--version",
       Where::kNowhere,
       {"--version"},
       0,
       std::string("qfx ") + QFX_VERSION + "\n",
       {},
       ""},
      {"no arguments: the board's usage", Where::kNowhere, {}, 0, kBanner + kUsage, {}, ""},
      {"an unknown command stays the board's",
       Where::kBoard,
       {"nonsense"},
       0,
       kBanner + "nonsense?  Unknown command\r\n",
       {},
       ""},
      {"after -- a dash word is a command word",
       Where::kBoard,
       {"--", "--help"},
       0,
       kBanner + "--help?  Unknown command\r\n",
       {},
       ""},
      {"after the command word --help is an area",
       Where::kBoard,
       {"list", "--help"},
       0,
       kBanner,
       {},
       "qfx: warning: no file area --help in the catalogue\n"},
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
       "qfx: open QF.DAT (HERE/QF.DAT): No such file or directory\n"},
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
       "qfx: open QF.DAT (HERE/QF.DAT): No such file or directory\n"},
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
       "qfx: areas: unknown option '--long'; see qfx --help\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir board_dir;
    TempDir nowhere;
    board::WriteSampleBoard(board_dir.path());
    const std::string board = RealPath(board_dir.path());
    const std::string here = RealPath(c.where == Where::kBoard ? board : nowhere.path());
    std::string list_games = ListGamesBytes(board);
    if (c.arrange) c.arrange(board);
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
  host_head.resize(board.size() + std::string("/FILES/GAMES/").size(), ' ');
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

TEST(FrontDoorBinaryTest, HelpIsHostTextAndTheSameForBothSpellings) {
  TempDir nowhere;
  BinaryResult long_form = RunBinary({"--help"}, nowhere.path());
  BinaryResult short_form = RunBinary({"-h"}, nowhere.path());
  EXPECT_EQ(long_form.out, short_form.out);
  // UTF-8 (here plain ASCII) with LF line ends, and no line wider than a terminal.
  EXPECT_EQ(long_form.out.find('\r'), std::string::npos);
  size_t start = 0;
  for (size_t end = long_form.out.find('\n'); end != std::string::npos;
       start = end + 1, end = long_form.out.find('\n', start)) {
    EXPECT_LE(end - start, 79u) << long_form.out.substr(start, end - start);
  }
  for (char c : long_form.out) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << int(c);
}

TEST(FrontDoorBinaryTest, Utf8ConsoleOnAPipeHasLineFeedsAndGlyphs) {
  TempDir dir;
  board::WriteSampleBoard(dir.path());
  BinaryResult dos = RunBinary({"list", "GAMES"}, dir.path());
  BinaryResult utf8 = RunBinary({"--console=utf8", "list", "GAMES"}, dir.path());
  EXPECT_EQ(utf8.status, 0);
  // The sample's long text holds an empty line, stored as CR CR: each CR
  // of the store is a line end of the display, so only LFs remain.
  EXPECT_EQ(utf8.out, Replace(dos.out, "\r\n", "\n"));
  EXPECT_EQ(utf8.out.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace qfx
