#include "platform/limited_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

extern char** environ;

namespace qfx {

namespace {

// argv[0] as found on PATH; empty PATH entries (the current directory) are
// not searched.
std::optional<std::string> FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return name;
  const char* env = std::getenv("PATH");
  std::string search = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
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

void SetLimit(int resource, rlim_t value) {
  struct rlimit limit;
  limit.rlim_cur = value;
  limit.rlim_max = value;
  ::setrlimit(resource, &limit);
}

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProgramOutcome RunLimitedProgram(const std::vector<std::string>& argv,
                                 const std::string& working_dir, const ProgramLimits& limits,
                                 const OutputReader& output) {
  ProgramOutcome outcome;
  if (argv.empty()) return outcome;
  std::optional<std::string> program = FindProgram(argv[0]);
  if (!program) return outcome;

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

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
  if (pid == 0) {
    // The child: only calls that are safe after fork.
    int error = 0;
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0 || (!working_dir.empty() && ::chdir(working_dir.c_str()) != 0)) {
      error = errno;
    } else {
      ::dup2(null_fd, 0);
      ::dup2(out_pipe[1] >= 0 ? out_pipe[1] : null_fd, 1);
      ::dup2(null_fd, 2);
      if (limits.max_file_bytes >= 0)
        SetLimit(RLIMIT_FSIZE, static_cast<rlim_t>(limits.max_file_bytes));
      if (limits.cpu_seconds > 0) SetLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds));
      SetLimit(RLIMIT_CORE, 0);
      struct sigaction plain = {};
      plain.sa_handler = SIG_DFL;
      ::sigaction(SIGXFSZ, &plain, nullptr);
      ::sigaction(SIGPIPE, &plain, nullptr);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execve(program->c_str(), args.data(), environ);
      error = errno;
    }
    ssize_t ignored = ::write(exec_pipe[1], &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }

  CloseQuietly(out_pipe[1]);
  CloseQuietly(exec_pipe[1]);
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(exec_pipe[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  CloseQuietly(exec_pipe[0]);
  outcome.started = got == 0;

  if (out_pipe[0] >= 0) {
    char buffer[64 * 1024];
    for (;;) {
      ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (!output(buffer, static_cast<size_t>(n))) {
        ::kill(pid, SIGKILL);
        outcome.stopped = true;
        break;
      }
    }
    CloseQuietly(out_pipe[0]);
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      outcome.started = false;
      return outcome;
    }
  }
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

}  // namespace qfx
