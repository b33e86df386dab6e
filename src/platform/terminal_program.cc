#include "platform/terminal_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/interrupt.h"
#include "platform/limited_program.h"
#include "platform/run_error.h"

extern char** environ;

namespace qfx {

namespace {

// The child after fork: only calls that are safe there. Never returns.
[[noreturn]] void StartAtTerminal(const std::string& program, std::vector<char*>& args,
                                  const struct sigaction& interrupt_before,
                                  const struct sigaction& quit_before, int report_fd) {
  // As the run found them: a handler of ours is the default again at the
  // exec, a signal ignored by whoever started us stays ignored.
  ::sigaction(SIGINT, &interrupt_before, nullptr);
  ::sigaction(SIGQUIT, &quit_before, nullptr);
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &plain, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(program.c_str(), args.data(), environ);
  int error = errno;
  ssize_t ignored = ::write(report_fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

TerminalOutcome RunAtTerminal(const std::vector<std::string>& argv) {
  TerminalOutcome outcome;
  std::optional<std::string> program = argv.empty() ? std::nullopt : FindProgram(argv[0]);
  outcome.missing = !program;
  if (outcome.missing) return outcome;
  CheckInterrupt();
  std::vector<char*> args = ExecArguments(argv);

  // Closed by a successful exec; a failed one writes its errno here.
  int exec_pipe[2] = {-1, -1};
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) {
    outcome.start_error = errno;
    return outcome;
  }
  // The terminal's Ctrl-C and Ctrl-\ are keys of the program's.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction interrupt_before, quit_before;
  ::sigaction(SIGINT, &ignore, &interrupt_before);
  ::sigaction(SIGQUIT, &ignore, &quit_before);
  auto restore = [&] {
    ::sigaction(SIGINT, &interrupt_before, nullptr);
    ::sigaction(SIGQUIT, &quit_before, nullptr);
  };

  pid_t pid = ::fork();
  if (pid == 0) StartAtTerminal(*program, args, interrupt_before, quit_before, exec_pipe[1]);
  ::close(exec_pipe[1]);
  if (pid < 0) {
    outcome.start_error = errno;
    ::close(exec_pipe[0]);
    restore();
    return outcome;
  }
  outcome.start_error = ExecError(exec_pipe[0]);
  outcome.started = outcome.start_error == 0;

  // A signal that ends this run is passed on, and the program waited for,
  // so that it does not outlive the run holding the terminal.
  int forwarded = 0;
  int status = 0;
  for (;;) {
    int noted = InterruptSignal();
    if (noted != 0 && forwarded == 0) {
      ::kill(pid, noted);
      forwarded = noted;
    }
    pid_t done = ::waitpid(pid, &status, 0);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
  }
  restore();
  if (forwarded != 0) throw RunInterrupted(forwarded);
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

}  // namespace qfx
