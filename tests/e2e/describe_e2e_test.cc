// qfx describe through the built binary: the record and VERBOSE.DAT after
// each way of giving the texts, its refusals with nothing changed, its dry
// run, and --edit through editors that are scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/record_checks.h"
#include "support/run_helpers.h"
#include "support/tmux_session.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RealPath;
using testkit::RunBinary;
using testkit::SameRecords;
using testkit::SmallBoard;
using testkit::TempDir;

// Runs the binary on boards built in temporary directories, then compares its exit status, both
// output streams and the bytes left on disk. The two table-driven tests build a new board for each
// case, while the others use the fixture's board and its helpers. An expected record starts as
// testkit::Doom() or testkit::Tetris() with the changed fields set. Expected VERBOSE.DAT content
// is this text plus whatever the command appends, because a new long description goes to the end
// of the file and the old text stays where it is.
const std::string kDoomText = SmallBoard::kDoomText;

// The small board's GAMES: DOOM12.ZIP, whose long description is the
// first text of VERBOSE.DAT, and TETRIS.ARJ.
class DescribeE2eTest : public ::testing::Test {
 protected:
  // The order matters: expected directories are built with Doom first and Tetris second, and the
  // bytes are compared in that order.
  void SetUp() override { board_.WriteDir("GAMES", {testkit::Doom(), testkit::Tetris()}); }
  const std::string& dir() const { return board_.dir.path(); }
  std::string Path(const std::string& relative) const { return board_.dir / relative; }
  std::string Verbose() const { return board::ReadFile(Path("DATA/VERBOSE.DAT")); }
  void ExpectRecords(const FileEntry& doom, const char* what) const {
    // Tetris is expected as SetUp wrote it, so a run that rewrites the wrong record, or adds one,
    // fails here as well.
    EXPECT_TRUE(
        SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({doom, testkit::Tetris()})))
        << what;
  }
  // A script for $EDITOR: `body` runs with the file to edit as $1.
  std::string Editor(const std::string& name, const std::string& body) const {
    // The script gets a temporary directory of its own, outside the board, so it does not turn up
    // among the board files that a snapshot compares.
    std::string path = scripts_ / name;
    // The interpreter line and the mode set below let the script be started by its path alone, as
    // an editor command is.
    board::WriteFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  SmallBoard board_;
  TempDir scripts_;
};

TEST_F(DescribeE2eTest, Cases) {
  // Doom with another long description, appended after kDoomText.
  auto with_long = [](uint16_t length) {
    // The new text starts where kDoomText ends, so its offset is the size of the old file. The
    // length counts stored bytes, including the CR that closes each line.
    FileEntry doom = testkit::Doom();
    doom.verbose_offset = static_cast<int32_t>(kDoomText.size());
    doom.verbose_length = length;
    return doom;
  };
  FileEntry doom_short = testkit::Doom();
  // These are the CP437 bytes for what the first case types in UTF-8: C3 A4 becomes 84, and the
  // three box characters, three bytes each in UTF-8, become C9, CD and BB.
  doom_short.description = "K\x84se \xC9\xCD\xBB and blanks";
  FileEntry doom_none = testkit::Doom();
  // A record without a long description holds offset -1 and length 0. Its old text is not taken
  // out of VERBOSE.DAT, so the case that uses this record expects the file unchanged.
  doom_none.verbose_offset = -1;
  doom_none.verbose_length = 0;
  // "Line one" and "Line two" have 8 characters each and are stored with a CR apiece: 9 + 9 = 18,
  // whether the source lines ended in LF, CR LF or CR.
  FileEntry doom_both = with_long(18);
  doom_both.description = "New";

  struct Case {
    const char* what;
    // Null when a case needs no preparation. Otherwise it gets the board's directory, which is
    // also where the command runs, so a relative --long=long.txt finds the file written there.
    std::function<void(const std::string& dir)> setup;
    std::vector<std::string> args;
    // The cases expect 64 for a wrong command line, 65 for a text that cannot be stored and 1 for
    // an area or record that is not found. 2 and 5 repeat the number of the runtime error printed
    // on standard output.
    int status;
    std::string out;
    std::string err;  // what standard error holds
    FileEntry doom;   // as the record then is
    // The bytes expected after kDoomText once the run is over. It is empty for refusals, for a
    // changed short description and for a removed long one, since none of these stores new text.
    std::string appended;
  } cases[] = {
      {"the description, typed in UTF-8",
       nullptr,
       {"describe", "GAMES", "DOOM12.ZIP",
        "--short=K\xC3\xA4se \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 and blanks"},
       0,
       "GAMES DOOM12.ZIP: description changed\r\n",
       "",
       doom_short,
       ""},
      {"a long description from a file with LF lines",
       [](const std::string& d) { board::WriteFile(d + "/long.txt", "Line one\nLine two\n"); },
       {"describe", "games", "doom12.zip", "--long=long.txt"},
       0,
       "GAMES DOOM12.ZIP: long description changed (2 lines)\r\n",
       "",
       with_long(18),
       "Line one\rLine two\r"},
      {"CR LF and CR lines",
       [](const std::string& d) { board::WriteFile(d + "/long.txt", "Line one\r\nLine two\r"); },
       {"describe", "GAMES", "DOOM12.ZIP", "--long", "long.txt"},
       0,
       "GAMES DOOM12.ZIP: long description changed (2 lines)\r\n",
       "",
       with_long(18),
       "Line one\rLine two\r"},
      {"both",
       [](const std::string& d) { board::WriteFile(d + "/long.txt", "Line one\nLine two\n"); },
       {"describe", "GAMES", "DOOM12.ZIP", "--long=long.txt", "--short=New"},
       0,
       "GAMES DOOM12.ZIP: description changed, long description changed (2 lines)\r\n",
       "",
       doom_both,
       "Line one\rLine two\r"},
      {"an empty file removes the long description",
       [](const std::string& d) { board::WriteFile(d + "/empty.txt", ""); },
       {"describe", "GAMES", "DOOM12.ZIP", "--long=empty.txt"},
       0,
       "GAMES DOOM12.ZIP: long description removed\r\n",
       "",
       doom_none,
       ""},
      {"the same texts again change nothing",
       [](const std::string& d) { board::WriteFile(d + "/same.txt", "Doom v1.2\nNine levels\n"); },
       {"describe", "GAMES", "DOOM12.ZIP", "--long=same.txt", "--short=Doom shareware"},
       0,
       "GAMES DOOM12.ZIP: unchanged\r\n",
       "",
       testkit::Doom(),
       ""},
      {"a line cut to 60 characters is told",
       [](const std::string& d) { board::WriteFile(d + "/wide.txt", std::string(61, 'w') + "\n"); },
       {"describe", "GAMES", "DOOM12.ZIP", "--long=wide.txt"},
       0,
       "GAMES DOOM12.ZIP: long description changed (1 line)\r\n",
       "qfx: warning: GAMES DOOM12.ZIP: long description line 1: cut to 60 characters, the most a "
       "line holds\n",
       with_long(61),
       std::string(60, 'w') + "\r"},
      {"a description too long",
       nullptr,
       {"describe", "GAMES", "DOOM12.ZIP", "--short=" + std::string(61, 'x')},
       65,
       "",
       "qfx: describe: GAMES DOOM12.ZIP: description: the description is 61 characters long; it "
       "holds at most 60; nothing changed\n",
       testkit::Doom(),
       ""},
      {"a character CP437 lacks, in the long description",
       [](const std::string& d) { board::WriteFile(d + "/euro.txt", "Fine\nFive \xE2\x82\xAC\n"); },
       {"describe", "GAMES", "DOOM12.ZIP", "--long=euro.txt", "--short=Changed"},
       65,
       "",
       "qfx: describe: GAMES DOOM12.ZIP: long description line 2: U+20AC (\xE2\x82\xAC) has no "
       "CP437 character; nothing changed\n",
       testkit::Doom(),
       ""},
      {"a file that is not there",
       nullptr,
       {"describe", "GAMES", "DOOM12.ZIP", "--long=missing.txt"},
       2,
       "Runtime error 002 at open missing.txt.\r\n",
       "missing.txt",
       testkit::Doom(),
       ""},
      {"no record of the name",
       nullptr,
       {"describe", "GAMES", "QUAKE.ZIP", "--short=x"},
       1,
       "",
       "qfx: warning: no record QUAKE.ZIP in area GAMES\n",
       testkit::Doom(),
       ""},
      {"an area the catalogue lacks",
       nullptr,
       {"describe", "GMAES", "DOOM12.ZIP", "--short=x"},
       1,
       "",
       "qfx: warning: no file area GMAES in the catalogue (did you mean 'GAMES'?)\n",
       testkit::Doom(),
       ""},
      {"a name with a path separator",
       nullptr,
       {"describe", "GAMES", "..\\DOOM12.ZIP", "--short=x"},
       64,
       "",
       "qfx: describe: ..\\DOOM12.ZIP: name holds a path separator; see qfx describe --help\n",
       testkit::Doom(),
       ""},
      {"a wildcard",
       nullptr,
       {"describe", "GAMES", "DOOM*.ZIP", "--short=x"},
       64,
       "",
       "qfx: describe: DOOM*.ZIP: name holds a character DOS forbids in a name; see qfx describe "
       "--help\n",
       testkit::Doom(),
       ""},
      {"nothing to set",
       nullptr,
       {"describe", "GAMES", "DOOM12.ZIP"},
       64,
       "",
       "qfx: describe: give --short, --long or --edit; see qfx describe --help\n",
       testkit::Doom(),
       ""},
      {"--edit with --short",
       nullptr,
       {"describe", "GAMES", "DOOM12.ZIP", "--edit", "--short=x"},
       64,
       "",
       "qfx: describe: --edit takes the place of --short and --long; see qfx describe --help\n",
       testkit::Doom(),
       ""},
      {"no name",
       nullptr,
       {"describe", "GAMES", "--short=x"},
       64,
       "",
       "qfx: describe: give AREA and NAME, and nothing else; see qfx describe --help\n",
       testkit::Doom(),
       ""},
      {"an option it lacks",
       nullptr,
       {"describe", "GAMES", "DOOM12.ZIP", "--title=x"},
       64,
       "",
       "qfx: describe: unknown option '--title=x'; see qfx describe --help\n",
       testkit::Doom(),
       ""},
      {"a directory file without write permission",
       [](const std::string& d) { ::chmod((d + "/DIRS/GAMES.DIR").c_str(), 0444); },
       {"describe", "GAMES", "DOOM12.ZIP", "--short=x"},
       5,
       "Runtime error 005 at open DIRS\\GAMES.DIR.\r\n",
       "read-only",
       testkit::Doom(),
       ""},
  };
  for (const Case& c : cases) {
    // This board hides nothing from the fixture's: each case starts from the same two records,
    // whatever an earlier case changed or made read-only.
    SmallBoard board;
    board.WriteDir("GAMES", {testkit::Doom(), testkit::Tetris()});
    if (c.setup) c.setup(board.dir.path());
    BinaryResult r = RunBinary(c.args, board.dir.path());
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
    // A successful run must print exactly the expected warnings, so an extra one fails the case. A
    // failing run is only searched for the text, which lets a case give a fragment such as
    // "missing.txt".
    if (c.status == 0) {
      EXPECT_EQ(r.err, c.err) << c.what;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << "\n" << r.err;
    }
    // Refusals go through this check too, with testkit::Doom() as the expected record. That
    // catches a run that stored the short description before it found the long one unusable, as
    // the euro case would show.
    EXPECT_TRUE(
        SameRecords(board.ReadDir("GAMES"), board::DirectoryBytes({c.doom, testkit::Tetris()})))
        << c.what;
    // The old text must still lead the file even when the record no longer points to it. For the
    // line of 61 characters, 61 bytes follow it: the 60 that were kept and a CR.
    EXPECT_EQ(board::ReadFile(board.dir / "DATA/VERBOSE.DAT"), kDoomText + c.appended) << c.what;
  }
}

TEST_F(DescribeE2eTest, TheLongDescriptionFromStandardInput) {
  // sh -c takes the word after the script as $0, so the binary's path needs no quoting inside the
  // script. A pipeline's status is that of its last command, here the binary. printf turns the
  // octal \303\244 into the UTF-8 bytes of U+00E4.
  BinaryResult r = testkit::RunProgram(
      "/bin/sh",
      {"-c", "printf 'From a pipe\\r\\n\\303\\244\\n' | \"$0\" describe GAMES TETRIS.ARJ --long=-",
       QFX_BINARY},
      dir());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "GAMES TETRIS.ARJ: long description changed (2 lines)\r\n");
  FileEntry tetris = testkit::Tetris();
  tetris.verbose_offset = static_cast<int32_t>(kDoomText.size());
  // "From a pipe" is 11 characters plus a CR, which makes 12. U+00E4 is a single byte in CP437,
  // and with its CR it brings the total to 14.
  tetris.verbose_length = 14;
  EXPECT_TRUE(
      SameRecords(board_.ReadDir("GAMES"), board::DirectoryBytes({testkit::Doom(), tetris})));
  EXPECT_EQ(Verbose(), kDoomText + "From a pipe\r\x84\r");
}

TEST_F(DescribeE2eTest, DryRunChangesNothingAndSaysWhatWould) {
  board::WriteFile(Path("long.txt"), "Line one\nLine two\n");
  // Taken after long.txt is written, so the test's own file is in both snapshots and does not
  // count as a change.
  board::Snapshot before = board::TakeSnapshot(dir());
  BinaryResult r =
      RunBinary({"-n", "describe", "GAMES", "DOOM12.ZIP", "--short=New", "--long=long.txt"}, dir());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "GAMES DOOM12.ZIP: description changed, long description changed (2 lines)\r\n");
  // The summary prints host paths with links resolved, and the temporary directory may itself lie
  // behind a link, so the expected text needs the real path.
  std::string board = RealPath(dir());
  // The description and the place of the long description are fields of one record, so changing
  // both still counts as 1 record rewritten. The 18 bytes are the two lines of 8 characters with a
  // CR each.
  EXPECT_EQ(r.err,
            "qfx: dry run: no board file was changed; the run would have changed:\n"
            "qfx:   DIRS\\GAMES.DIR (" +
                board +
                "/DIRS/GAMES.DIR): 1 record rewritten\n"
                "qfx:   DATA\\VERBOSE.DAT (" +
                board + "/DATA/VERBOSE.DAT): 18 bytes appended\n");
  EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir())), "");
}

TEST_F(DescribeE2eTest, EditInTheEditor) {
  // The editor sees the texts in UTF-8, the description first, and the
  // run takes what it leaves.
  std::string seen = scripts_ / "seen.txt";
  // The script copies the file it was given before it overwrites it, so one run shows both what
  // the editor receives and what is read back. The octal \342\225\224 is U+2554 in UTF-8, stored
  // as byte C9.
  std::string editor = Editor("edit", "cp \"$1\" " + seen +
                                          "\nprintf 'Doom, edited\\n\\nLine \\342\\225\\224\\n' > "
                                          "\"$1\"");
  // VISUAL is emptied because it goes before EDITOR: a value inherited from the environment of the
  // test run would start another program.
  BinaryResult r = RunBinary({"describe", "GAMES", "DOOM12.ZIP", "--edit"}, dir(),
                             {"VISUAL=", "EDITOR=" + editor});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "GAMES DOOM12.ZIP: description changed, long description changed (1 line)\r\n");
  // A blank line parts the description from the long description, and the stored CR line ends
  // reach the editor as LF.
  EXPECT_EQ(board::ReadFile(seen), "Doom shareware\n\nDoom v1.2\nNine levels\n");
  FileEntry doom = testkit::Doom();
  doom.description = "Doom, edited";
  doom.verbose_offset = static_cast<int32_t>(kDoomText.size());
  // "Line " is 5 bytes, the box character 1 and the CR 1.
  doom.verbose_length = 7;
  ExpectRecords(doom, "edited");
  EXPECT_EQ(Verbose(), kDoomText + "Line \xC9\r");
}

TEST_F(DescribeE2eTest, EditCases) {
  // The Editor() calls in the table write the scripts before the loop starts, into the fixture's
  // directory, while each case runs on a board of its own.
  struct Case {
    const char* what;
    // VISUAL may hold words after the program. In that case the script gets "visual" as $1 and the
    // file as $2, and EDITOR=false would make the run fail if it were used.
    std::vector<std::string> env;  // beside TMPDIR
    int status;
    // The editor shares the run's standard output. In the last case the success line therefore
    // comes from the run nested in the script, although the outer run ends with status 1.
    std::string out;
    std::string err;  // what standard error holds
    bool kept;        // the edited text kept in TMPDIR
  } cases[] = {
      {"left as it was",
       {"VISUAL=", "EDITOR=true"},
       0,
       "GAMES DOOM12.ZIP: unchanged\r\n",
       "",
       false},
      {"emptied",
       {"VISUAL=", "EDITOR=" + Editor("empty", ": > \"$1\"")},
       1,
       "",
       "qfx: describe: the file was emptied; nothing changed\n",
       false},
      {"saved as it was, but for line ends",
       {"VISUAL=", "EDITOR=" + Editor("crlf", "sed -i 's/$/\\r/' \"$1\"")},
       0,
       "GAMES DOOM12.ZIP: unchanged\r\n",
       "",
       false},
      {"VISUAL before EDITOR, with its words",
       {"VISUAL=" + Editor("visual", "printf 'By %s\\n' \"$1\" > \"$2\"") + " visual",
        "EDITOR=false"},
       0,
       "GAMES DOOM12.ZIP: description changed, long description removed\r\n",
       "",
       false},
      {"an editor that fails",
       {"VISUAL=", "EDITOR=" + Editor("fail", "exit 3")},
       1,
       "",
       "ended with status 3; nothing changed\n",
       false},
      {"an editor that is not there",
       {"VISUAL=", "EDITOR=qfx-no-such-editor"},
       1,
       "",
       "qfx: describe: the editor qfx-no-such-editor is not found (set VISUAL or EDITOR); nothing "
       "changed\n",
       false},
      {"a character CP437 lacks: the text is kept",
       {"VISUAL=", "EDITOR=" + Editor("euro", "printf 'Five \\342\\202\\254\\n' > \"$1\"")},
       65,
       "",
       "description: U+20AC (\xE2\x82\xAC) has no CP437 character; nothing changed (the edited "
       "text is kept in ",
       true},
      {"Ctrl-C in the editor is the editor's key",
       {"VISUAL=", "EDITOR=" + Editor("interrupt", "kill -INT $PPID\nprintf 'After\\n' > \"$1\"")},
       0,
       "GAMES DOOM12.ZIP: description changed, long description removed\r\n",
       "",
       false},
      {"the record changed by another run meanwhile",
       {"VISUAL=", "EDITOR=" + Editor("race", std::string("\"") + QFX_BINARY +
                                                  "\" describe GAMES DOOM12.ZIP --short=Theirs\n"
                                                  "printf 'Mine\\n' > \"$1\"")},
       1,
       "GAMES DOOM12.ZIP: description changed\r\n",
       "its description was changed by another run while it was edited; nothing changed (the "
       "edited text is kept in ",
       true},
  };
  for (const Case& c : cases) {
    SmallBoard board;
    board.WriteDir("GAMES", {testkit::Doom(), testkit::Tetris()});
    TempDir tmp;
    std::vector<std::string> env = c.env;
    // A fresh TMPDIR for each case means that a path found in the message below belongs to this
    // run.
    env.push_back("TMPDIR=" + tmp.path());
    BinaryResult r =
        RunBinary({"describe", "GAMES", "DOOM12.ZIP", "--edit"}, board.dir.path(), env);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
    // An empty expectation needs a full comparison, because searching for an empty string succeeds
    // in any text.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << c.what;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << "\n" << r.err;
    }
    // Kept where it says, and nothing else left in TMPDIR.
    size_t at = r.err.find(tmp.path() + "/qfx-describe-");
    // The text is expected to be kept when a finished edit could not be stored: a character CP437
    // lacks, or a record changed meanwhile. An editor that fails or empties the file leaves
    // nothing to keep.
    EXPECT_EQ(at != std::string::npos, c.kept) << c.what << "\n" << r.err;
    if (at != std::string::npos) {
      // The message gives the path as "(the edited text is kept in PATH)", so the path runs up to
      // the closing bracket.
      std::string kept = r.err.substr(at, r.err.find(')', at) - at);
      EXPECT_NE(board::ReadFile(kept).find("\n"), std::string::npos) << c.what;
    }
    // The words "another run" in the label exempt the race case, where the nested run has really
    // changed the description. Rewording that label would bring these checks in, and they would
    // fail. Successful cases are judged here by their output, not by their records.
    if (c.status != 0 && std::string(c.what).find("another run") == std::string::npos) {
      EXPECT_TRUE(SameRecords(board.ReadDir("GAMES"),
                              board::DirectoryBytes({testkit::Doom(), testkit::Tetris()})))
          << c.what;
      EXPECT_EQ(board::ReadFile(board.dir / "DATA/VERBOSE.DAT"), kDoomText) << c.what;
    }
  }
}

// A signal that ends the run is passed on to the editor, and nothing
// changes.
TEST_F(DescribeE2eTest, TerminatedWhileEditing) {
  // The editor lets go of the run's output, so the test sees the run end
  // without waiting for the editor to.
  std::string editor = Editor(
      "term", "kill -TERM $PPID\nexec >/dev/null 2>&1\nsleep 10\nprintf 'Too late\\n' > \"$1\"");
  BinaryResult r = RunBinary({"describe", "GAMES", "DOOM12.ZIP", "--edit"}, dir(),
                             {"VISUAL=", "EDITOR=" + editor});
  // This is the shell's way of reporting death by a signal: SIGTERM is 15 on Linux, so the status
  // is 143.
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  // The script sends the signal before it writes its text, so the unchanged record and VERBOSE.DAT
  // show that the run took nothing from the unfinished edit.
  ExpectRecords(testkit::Doom(), "terminated");
  EXPECT_EQ(Verbose(), kDoomText);
}

// In a real terminal the editor has it: its input and output are the
// terminal, it reads the keys typed, and Ctrl-C is one of them.
TEST_F(DescribeE2eTest, TheEditorHasTheTerminal) {
  if (!testkit::TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  // The trap keeps Ctrl-C from ending the script and prints a mark instead. The interrupted read
  // fails, and the until loop simply reads again until a whole line arrives.
  std::string editor = Editor("typed",
                              "trap 'echo INTERRUPT-SEEN' INT\n"
                              "[ -t 0 ] && [ -t 1 ] && echo EDITOR-ON-A-TERMINAL\n"
                              "until read line; do :; done\n"
                              "printf '%s\\n' \"$line\" > \"$1\"");
  testkit::TmuxSession terminal;
  // The closing sleep keeps the session open after the run has ended, so the screen with its exit
  // status can still be read.
  std::string command = "VISUAL= EDITOR='" + editor +
                        "' '" QFX_BINARY
                        "' describe GAMES DOOM12.ZIP --edit; echo QFX-ENDED-$?; sleep 60";
  ASSERT_TRUE(terminal.Start(command, dir()));
  // The script prints this mark after setting its trap. Sending Ctrl-C without waiting for it
  // could kill the script before the trap is in place.
  std::string screen = terminal.WaitFor("EDITOR-ON-A-TERMINAL");
  ASSERT_NE(screen.find("EDITOR-ON-A-TERMINAL"), std::string::npos) << screen;
  terminal.SendKeys({"C-c"});
  screen = terminal.WaitFor("INTERRUPT-SEEN");
  ASSERT_NE(screen.find("INTERRUPT-SEEN"), std::string::npos) << screen;
  terminal.SendKeys({"Typed at the terminal", "Enter"});
  screen = terminal.WaitFor("QFX-ENDED-");
  EXPECT_NE(screen.find("GAMES DOOM12.ZIP: description changed, long description removed\n"
                        "QFX-ENDED-0"),
            std::string::npos)
      << screen;
  FileEntry doom = testkit::Doom();
  doom.description = "Typed at the terminal";
  // The typed line becomes the whole content of the file, so nothing is left for a long
  // description and the record loses its own.
  doom.verbose_offset = -1;
  doom.verbose_length = 0;
  ExpectRecords(doom, "typed");
}

TEST_F(DescribeE2eTest, HelpNeedsNoBoard) {
  // An empty directory stands where a board would be, so the help text has to come out without any
  // board file being read.
  TempDir nowhere;
  BinaryResult r = RunBinary({"describe", "--help"}, nowhere.path());
  EXPECT_EQ(r.status, 0);
  // Searching backwards from position 0 can match only at the start, so this checks that the usage
  // line comes first.
  EXPECT_EQ(r.out.rfind("Usage: qfx [GLOBAL OPTION ...] describe\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("  --edit "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qfx
