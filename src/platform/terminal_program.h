#ifndef QFX_PLATFORM_TERMINAL_PROGRAM_H_
#define QFX_PLATFORM_TERMINAL_PROGRAM_H_

#include <string>
#include <vector>

namespace qfx {

// What became of a program run at the terminal.
struct TerminalOutcome {
  bool missing = false;  // not found on PATH
  bool started = false;
  bool exited = false;  // ended by itself; exit_status is then valid
  int exit_status = -1;
  int signal = 0;       // the signal that ended it, when it did not exit
  int start_error = 0;  // the errno of a start that failed
};

// Runs argv[0] (found as FindProgram finds it) with the arguments, never
// through a shell, on this process's standard input, output and error and
// in its process group, so that it has the terminal (an editor), and waits
// for it. Meanwhile SIGINT and SIGQUIT, which the terminal's keys send to
// the program too, are the program's alone; SIGTERM and SIGHUP are passed
// on to it, and once it has ended RunInterrupted is thrown.
TerminalOutcome RunAtTerminal(const std::vector<std::string>& argv);

}  // namespace qfx

#endif
