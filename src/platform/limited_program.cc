/*
 * Runs an outside program under resource limits and a wall-clock deadline. The parent resolves the
 * name and builds the arguments, then forks; the child sets up its descriptors, limits and signals
 * and execs, reporting a failure through a close-on-exec pipe. The parent then loops over the
 * output pipe and the child's end until both are done, or until the deadline, a noted signal or
 * the output reader cuts the run short. The child is reaped before any outcome is returned or
 * interrupt thrown.
 */
#include "platform/limited_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/interrupt.h"
#include "platform/run_error.h"

extern char** environ;

namespace qfx {

std::optional<std::string> FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // Not checked here: a bad path shows up later as a failed exec, with started false, not as
  // missing.
  if (name.find('/') != std::string::npos) return name;
  const char* env = std::getenv("PATH");
  std::string search = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The last entry sets start to size + 1, which ends the loop: for "/a:/b" that is 6 against 5.
  while (start <= search.size()) {
    size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    std::string dir = search.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::vector<char*> ExecArguments(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

int ExecError(int report_fd) {
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report_fd, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report_fd);
  // End of file means the exec closed the pipe. A read that failed leaves error at 0 and becomes
  // EIO, so it can't pass for success.
  return got == 0 ? 0 : error == 0 ? EIO : error;
}

namespace {

// The hard limit is set too, so that an unprivileged program cannot raise the soft one again.
void SetLimit(int resource, rlim_t value) {
  struct rlimit limit;
  limit.rlim_cur = value;
  limit.rlim_max = value;
  ::setrlimit(resource, &limit);
}

// The -1 makes a second close harmless and tells the wait loop that the output has ended.
void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A descriptor that becomes readable when the child ends; -1 where the
// kernel has none (then the wait polls).
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  // A kernel without the call also gives -1, which leads to the same polling.
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// The monotonic clock, so that setting the system time does not move the deadline.
int64_t NowMs() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The child after fork: only calls that are safe there. Never returns.
[[noreturn]] void StartChild(const std::string& program, std::vector<char*>& args,
                             const std::string& working_dir, const ProgramLimits& limits,
                             int out_fd, int handed_fd, int report_fd) {
  // Its own process group, so that it and whatever it starts can be
  // stopped together.
  ::setpgid(0, 0);
  int error = 0;
  // The handed file is about to take number 3, which would close the report pipe; it moves to 4 or
  // above and stays close-on-exec.
  if (report_fd == kHandedDescriptor) report_fd = ::fcntl(report_fd, F_DUPFD_CLOEXEC, 4);
  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0 || (!working_dir.empty() && ::chdir(working_dir.c_str()) != 0)) {
    error = errno;
  } else {
    ::dup2(null_fd, 0);
    ::dup2(out_fd >= 0 ? out_fd : null_fd, 1);
    ::dup2(null_fd, 2);
    if (handed_fd >= 0) {
      // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
      // cleared by hand.
      if (handed_fd == kHandedDescriptor) {
        ::fcntl(handed_fd, F_SETFD, 0);
      } else {
        ::dup2(handed_fd, kHandedDescriptor);
      }
    }
    // Here 0 is a real bound, while 0 CPU seconds means none.
    if (limits.max_file_bytes >= 0)
      SetLimit(RLIMIT_FSIZE, static_cast<rlim_t>(limits.max_file_bytes));
    if (limits.cpu_seconds > 0) SetLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds));
    SetLimit(RLIMIT_CORE, 0);
    // Ignored signals and the blocked mask survive an exec; with SIGXFSZ ignored, a write past the
    // limit would fail with EFBIG and not end the program.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    for (int signal : {SIGXFSZ, SIGPIPE, SIGINT, SIGTERM, SIGHUP})
      ::sigaction(signal, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program.c_str(), args.data(), environ);
    error = errno;
  }
  ssize_t ignored = ::write(report_fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

// Kills the child's whole group and waits for the child.
void StopAndReap(pid_t pid, int* status) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  // Giving up on EINTR would leave a zombie and a status never filled in.
  while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ProgramOutcome RunLimitedProgram(const std::vector<std::string>& argv,
                                 const std::string& working_dir, const ProgramLimits& limits,
                                 const OutputReader& output, int handed_fd) {
  ProgramOutcome outcome;
  if (argv.empty()) return outcome;
  std::optional<std::string> program = FindProgram(argv[0]);
  if (!program) {
    outcome.missing = true;
    return outcome;
  }
  // Throws before any descriptor is open or child started, so nothing needs undoing.
  CheckInterrupt();
  // Built before the fork, since allocating memory in the child is not safe there.
  std::vector<char*> args = ExecArguments(argv);

  int out_pipe[2] = {-1, -1};
  if (output && ::pipe2(out_pipe, O_CLOEXEC) != 0) return outcome;
  // Closed by a successful exec; a failed one writes its errno here.
  int exec_pipe[2] = {-1, -1};
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) {
    CloseQuietly(out_pipe[0]);
    CloseQuietly(out_pipe[1]);
    return outcome;
  }

  pid_t pid = ::fork();
  if (pid < 0) {
    CloseQuietly(out_pipe[0]);
    CloseQuietly(out_pipe[1]);
    CloseQuietly(exec_pipe[0]);
    CloseQuietly(exec_pipe[1]);
    return outcome;
  }
  if (pid == 0)
    StartChild(*program, args, working_dir, limits, out_pipe[1], handed_fd, exec_pipe[1]);
  ::setpgid(pid, pid);  // as the child does itself; whichever comes first

  // The parent's copies of the write ends must go, or neither pipe would ever reach end of file.
  CloseQuietly(out_pipe[1]);
  CloseQuietly(exec_pipe[1]);
  // Blocks until the exec has succeeded or failed. After a failure the child still passes through
  // the loop below and is reaped, with exit status 127.
  outcome.started = ExecError(exec_pipe[0]) == 0;

  int process_fd = OpenProcessDescriptor(pid);
  const int64_t deadline = NowMs() + static_cast<int64_t>(limits.wall_seconds) * 1000;
  int status = 0;
  bool reaped = false;
  int interrupted = 0;
  for (;;) {
    if (!reaped && ::waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    // Both are needed: output may still sit in the pipe after the child has ended.
    if (reaped && out_pipe[0] < 0) break;
    if ((interrupted = InterruptSignal()) != 0) break;
    // The poll below lasts a second at most, so a signal noted just after the check above is still
    // seen soon.
    int64_t left = deadline - NowMs();
    if (left <= 0) {
      outcome.timed_out = true;
      break;
    }
    struct pollfd fds[2];
    nfds_t count = 0;
    if (out_pipe[0] >= 0) fds[count++] = {out_pipe[0], POLLIN, 0};
    if (!reaped && process_fd >= 0) fds[count++] = {process_fd, POLLIN, 0};
    // Without a process descriptor the end of the child is polled for.
    int64_t pause = (reaped || process_fd >= 0) ? 1000 : 5;
    ::poll(fds, count, static_cast<int>(left < pause ? left : pause));
    // While the output pipe is open it was added first, so fds[0] is always that pipe.
    if (out_pipe[0] < 0 || fds[0].revents == 0) continue;
    char buffer[64 * 1024];
    ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      CloseQuietly(out_pipe[0]);
    } else if (!output(buffer, static_cast<size_t>(n))) {
      outcome.stopped = true;
      break;
    }
  }
  // Descriptors are closed and the child reaped before the throw, so an interrupt leaks neither.
  CloseQuietly(out_pipe[0]);
  if (process_fd >= 0) ::close(process_fd);
  if (!reaped) StopAndReap(pid, &status);
  if (interrupted != 0) throw RunInterrupted(interrupted);

  // An exit that coincides with a timeout or stop does not count as exited; a child killed above
  // reports SIGKILL as its signal.
  if (WIFEXITED(status) && !outcome.timed_out && !outcome.stopped) {
    outcome.exited = true;
    outcome.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

}  // namespace qfx
