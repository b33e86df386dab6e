// The progress line as a person sees it in a real terminal (tmux), and
// that a pipe and --quiet never get it. An upload check holds scan at its
// second file: the first takes over a second, so the line is due there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/board_builder.h"
#include "support/run_helpers.h"
#include "support/tmux_session.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RunBinary;
using testkit::TempDir;

// The script and the tests signal each other through two marker files in the board directory: the
// script creates HELD when it reaches B.TXT, and waits until a test creates GO. Time alone would
// leave a race between the screen read and the end of the scan.
class ProgressTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::TmuxSession::Available())
      GTEST_SKIP() << "tmux is not installed (scripts/install-deps --test)";
    board::WriteSampleBoard(dir_.path());
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"})
      board::WriteFile(dir_ / (std::string("FILES/TEXTS/") + name), "text\r\n");
    hold_ = dir_ / "hold";
    // A.TXT costs 1.3 seconds, B.TXT blocks until GO exists, and C.TXT matches no branch and
    // passes at once.
    board::WriteFile(hold_,
                     "#!/bin/sh\n"
                     "case \"$1\" in\n"
                     "  */A.TXT) sleep 1.3 ;;\n"
                     "  */B.TXT) touch '" +
                         dir_ / "HELD" +
                         "'\n"
                         "    while [ ! -e '" +
                         dir_ / "GO" +
                         "' ]; do sleep 0.05; done ;;\n"
                         "esac\n");
    ASSERT_EQ(::chmod(hold_.c_str(), 0755), 0);
  }

  // A shell reads this string, so both paths stand in single quotes; a path that itself held a
  // single quote would break it. `global` goes before the command word.
  std::string Scan(const std::string& global) {
    return "'" QFX_BINARY "' " + global + " --check-command='" + hold_ + "' scan TEXTS /q";
  }
  // The echoed marker carries the exit status of the command, and the sleep keeps the session open
  // so that its last screen can still be read.
  void Start(const std::string& command) {
    ASSERT_TRUE(terminal_.Start(command + "; echo QFX-ENDED-$?; sleep 60", dir_.path()));
  }
  // The screen while the check holds B.TXT.
  std::string ScreenWhileHeld() {
    // Polls for HELD every 50 ms, for 10 seconds at most, then gives the terminal another 100 ms
    // to draw.
    for (int i = 0; i < 200 && ::access((dir_ / "HELD").c_str(), F_OK) != 0; ++i) ::usleep(50000);
    ::usleep(100000);
    return terminal_.Screen();
  }
  std::string Release() {
    board::WriteFile(dir_ / "GO", "");
    return terminal_.WaitFor("QFX-ENDED-");
  }

  TempDir dir_;
  std::string hold_;
  testkit::TmuxSession terminal_;
};

TEST_F(ProgressTerminalTest, ATerminalSeesTheLineAndThenNothingOfIt) {
  Start(Scan(""));
  // B.TXT is the second of three files, so 2/3 stays on the screen for as long as the script
  // waits.
  std::string held = terminal_.WaitFor("scan TEXTS: 2/3");
  EXPECT_NE(held.find(" left"), std::string::npos) << held;
  std::string screen = Release();
  EXPECT_NE(screen.find("QFX-ENDED-0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("3 Files added by scan"), std::string::npos) << screen;
  // The typed command holds "scan TEXTS /q" without the colon, so this text could only come from a
  // progress line that was not wiped.
  EXPECT_EQ(screen.find("scan TEXTS: "), std::string::npos) << screen;
}

TEST_F(ProgressTerminalTest, QuietShowsNoLine) {
  Start(Scan("--quiet"));
  // There is no line to wait for here, so the HELD marker tells when the scan has reached the
  // moment at which one would show.
  std::string held = ScreenWhileHeld();
  EXPECT_EQ(held.find("scan TEXTS: "), std::string::npos) << held;
  std::string screen = Release();
  EXPECT_NE(screen.find("QFX-ENDED-0"), std::string::npos) << screen;
}

TEST_F(ProgressTerminalTest, APipeGetsNoLine) {
  // RunBinary returns only when the scan has ended, so GO must exist beforehand or B.TXT would
  // block it for good. A.TXT still takes its 1.3 seconds, so a line would be due.
  board::WriteFile(dir_ / "GO", "");
  BinaryResult run = RunBinary({"--check-command=" + hold_, "scan", "TEXTS", "/q"}, dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("scan TEXTS: "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
}

}  // namespace
}  // namespace qfx
