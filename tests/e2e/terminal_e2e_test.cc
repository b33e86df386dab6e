// What a person sees: qfx list and the text list in a real terminal
// (tmux), against what a pipe gets, for an upload whose FILE_ID.DIZ is drawn in CP437 and carries
// an escape sequence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/run_helpers.h"
#include "support/tmux_session.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RunBinary;
using testkit::RunProgram;
using testkit::TempDir;

// A box in CP437 line drawing, and an uploader's terminal title sequence.
const std::string kDiz =
    "\xC9\xCD\xCD\xCD WOLF3D v1.4 \xCD\xCD\xBB\r\n"
    "\xBA \x1B]0;pwned\x07 \xBA\r\n"
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n";
const std::string kTopUtf8 = "\u2554\u2550\u2550\u2550 WOLF3D v1.4 \u2550\u2550\u2557";
const std::string kMiddleUtf8 = "\u2551 \u2190]0;pwned\u2022 \u2551";
const std::string kBottomUtf8 = "\u255A\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u255D";

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::TmuxSession::Available())
      GTEST_SKIP() << "tmux is not installed (scripts/install-deps --test)";
    board::WriteSampleBoard(dir_.path());
    board::WriteFile(dir_ / "FILES/GAMES/WOLF3D.ZIP",
                     archive::ZipBytes({archive::ZipFile("FILE_ID.DIZ", kDiz)}));
    board::WriteFile(dir_ / "FILES/GAMES/FILES.BBS", "WOLF3D.ZIP    Wolfenstein 3D\r\n");
    BinaryResult add = RunBinary({"add", "GAMES", "/q"}, dir_.path());
    ASSERT_EQ(add.status, 0) << add.out << add.err;
  }

  // Runs `qfx ARGS` in a 200x50 terminal and returns the screen and its
  // history once it has finished, and the pane's title.
  std::string Screen(const std::string& qfx_args, std::string* title) {
    std::string command = "cd '" + dir_.path() + "' && '" QFX_BINARY "' " + qfx_args +
                          "; echo QFX-ENDED-$?; sleep 60";
    EXPECT_TRUE(terminal_.Start(command, dir_.path()));
    std::string screen = terminal_.WaitFor("QFX-ENDED-");
    *title = terminal_.Title();
    return screen;
  }

  TempDir dir_;
  testkit::TmuxSession terminal_;
};

TEST_F(TerminalTest, ListShowsCp437AsItsGlyphsAndNoControlByte) {
  std::string title;
  std::string screen = Screen("list GAMES", &title);
  EXPECT_NE(screen.find("QFX-ENDED-0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("    " + kTopUtf8 + "\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("    " + kMiddleUtf8 + "\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("    " + kBottomUtf8 + "\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Wolfenstein 3D"), std::string::npos);
  EXPECT_EQ(screen.find('\x1B'), std::string::npos);
  EXPECT_EQ(screen.find('\x07'), std::string::npos);
  // The escape sequence never reached the terminal as one.
  EXPECT_EQ(title.find("pwned"), std::string::npos) << title;
}

// A warning names a file on disk: its control bytes reach the terminal as
// glyphs, so it neither clears the screen, nor sets the title, nor breaks
// the line.
TEST_F(TerminalTest, WarningsShowHostileNamesAsGlyphs) {
  board::WriteFile(dir_ / "FILES/GAMES/\x1B]0;pwned\x07\x1B[2J\nX.ZIP", "data");
  std::string title;
  std::string screen = Screen("scan GAMES /q", &title);
  EXPECT_NE(screen.find("QFX-ENDED-0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Quillfen Tool version 0.42"), std::string::npos) << screen;
  EXPECT_NE(screen.find("qfx: warning: \u2190]0;pwned\u2022\u2190[2J\u25D9X.ZIP: not added, name "),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find('\x1B'), std::string::npos);
  EXPECT_EQ(title.find("pwned"), std::string::npos) << title;
}

TEST_F(TerminalTest, ConsoleDosWritesTheBytesEvenOnATerminal) {
  std::string title;
  std::string screen = Screen("--console=dos list GAMES", &title);
  EXPECT_NE(screen.find("QFX-ENDED-0"), std::string::npos) << screen;
  EXPECT_EQ(screen.find(kTopUtf8), std::string::npos) << screen;
  // The terminal took the raw escape sequence as its own: it set the title.
  EXPECT_NE(title.find("pwned"), std::string::npos) << title;
}

// The text list a caller downloads is in the board's bytes; the sysop
// who looks at it in a terminal sees the glyphs, the escapes gone.
TEST_F(TerminalTest, TheTextListShowsItsGlyphsOnATerminalAndItsBytesOnAPipe) {
  std::string title;
  std::string screen = Screen("export --format=text GAMES", &title);
  EXPECT_NE(screen.find("QFX-ENDED-0"), std::string::npos) << screen;
  std::string indent(34, ' ');
  EXPECT_NE(screen.find(indent + kTopUtf8 + "\n" + indent + "\u2551  \u2551\n"), std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("pwned"), std::string::npos) << screen;
  EXPECT_EQ(title.find("pwned"), std::string::npos) << title;

  BinaryResult run = RunBinary({"export", "--format=text", "GAMES"}, dir_.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\r\n" + indent + "\xC9\xCD\xCD\xCD WOLF3D v1.4 \xCD\xCD\xBB\r\n" +
                         indent + "\xBA  \xBA\r\n"),
            std::string::npos)
      << run.out;
}

TEST_F(TerminalTest, APipeGetsTheExactBoardBytes) {
  BinaryResult run = RunBinary({"list", "GAMES"}, dir_.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\r\n    \xC9\xCD\xCD\xCD WOLF3D v1.4 \xCD\xCD\xBB\r\n"
                         "    \xBA \x1B]0;pwned\x07 \xBA\r\n"),
            std::string::npos);
  EXPECT_EQ(run.out.find("\xE2\x95"), std::string::npos);
  // And --console=utf8 gives a pipe what the terminal showed.
  BinaryResult utf8 = RunBinary({"--console=utf8", "list", "GAMES"}, dir_.path());
  EXPECT_NE(utf8.out.find("\n    " + kTopUtf8 + "\n    " + kMiddleUtf8 + "\n"), std::string::npos)
      << utf8.out;
  EXPECT_EQ(utf8.out.find('\r'), std::string::npos);
  EXPECT_EQ(utf8.out.find('\x1B'), std::string::npos);
}

}  // namespace
}  // namespace qfx
