#include "platform/terminal_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "support/board_builder.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

TEST(TerminalProgramTest, OutcomesOfAProgram) {
  ScratchDir dir;
  board::WriteFile(dir / "not-runnable", "#!/bin/sh\n");
  ::chmod((dir / "not-runnable").c_str(), 0644);

  TerminalOutcome ok = RunAtTerminal({"/bin/sh", "-c", "exit 0"});
  EXPECT_TRUE(ok.started && ok.exited);
  EXPECT_EQ(ok.exit_status, 0);
  TerminalOutcome failed = RunAtTerminal({"sh", "-c", "exit 3"});  // found on PATH
  EXPECT_TRUE(failed.exited);
  EXPECT_EQ(failed.exit_status, 3);
  TerminalOutcome killed = RunAtTerminal({"sh", "-c", "kill -KILL $$"});
  EXPECT_FALSE(killed.exited);
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_TRUE(RunAtTerminal({"qfx-no-such-editor"}).missing);
  TerminalOutcome refused = RunAtTerminal({dir / "not-runnable"});
  EXPECT_FALSE(refused.started);
  EXPECT_EQ(refused.start_error, EACCES);
}

// The terminal's Ctrl-C reaches the program and the whole foreground
// group: it is the program's key alone, and this run goes on.
TEST(TerminalProgramTest, AnInterruptWhileItRunsIsTheProgramsAlone) {
  TerminalOutcome run = RunAtTerminal({"sh", "-c", "kill -INT $PPID; kill -QUIT $PPID; exit 0"});
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(InterruptSignal(), 0);
  // The program is given them as they were, here their defaults.
  run = RunAtTerminal({"sh", "-c", "kill -INT $$; exit 0"});
  EXPECT_EQ(run.signal, SIGINT);
}

}  // namespace
}  // namespace qfx
