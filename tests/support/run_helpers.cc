/*
 * Runs the program under test either inside this process or as a child, and hands back its status
 * with the bytes it wrote. The RunInProcess overloads end in the one taking a Clock, which calls
 * RunQfx with string sinks. Children start in Launch: Spawn adds pipes, drains them and reaps
 * through WaitProgram, while StartProgram leaves the reaping to its caller. Failed system calls
 * become exceptions carrying errno's text, so errno has to survive until SystemFailure reads it.
 */
#include "support/run_helpers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "app/run.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/real_disk.h"
#include "support/fixed_clock.h"
#include "support/string_sink.h"

extern char** environ;

namespace qfx {
namespace testkit {

namespace {

[[noreturn]] void SystemFailure(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// "TZ=UTC" gives "TZ". Without a '=', find returns npos and substr keeps the whole entry as the
// name.
std::string VariableName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The child's environment: ours without drive mappings, then `extra`.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    if (text.rfind("QFX_DRIVE_", 0) == 0) continue;
    bool replaced = false;
    for (const std::string& e : extra) replaced = replaced || VariableName(e) == VariableName(text);
    if (!replaced) result.push_back(text);
  }
  // Appended after the filter, so a QFX_DRIVE_ variable given in `extra` does reach the child.
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// The pointers aim into `strings`, which must stay alive and unchanged while they are in use. The
// closing null marks the end of the array for posix_spawn.
std::vector<char*> PointerArray(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes to their ends without letting either fill up.
void Drain(int out_fd, int err_fd, std::string* out, std::string* err) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {out, err};
  // A descriptor of -1 means a stream that is not caught: poll skips it and it is not counted.
  // With standard output sent to a file, the count starts at 1.
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      SystemFailure("poll");
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a hang-up may come alone, and the read then
      // returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ::close(fds[i].fd);
        // Drain closes what it was given. The -1 makes later polls pass over this slot while the
        // other pipe is still open.
        fds[i].fd = -1;
        --open_count;
      } else {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      }
    }
  }
}

}  // namespace

std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) SystemFailure("realpath " + path);
  std::string result(resolved);
  std::free(resolved);
  return result;
}

RunResult RunInProcess(const std::vector<std::string>& args, const std::string& dir,
                       CivilDate today) {
  RealDisk disk;
  return RunInProcess(args, dir, disk, today);
}

RunResult RunInProcess(const std::vector<std::string>& args, const std::string& dir,
                       DiskInterface& disk, CivilDate today) {
  FixedClock clock(today);
  return RunInProcess(args, dir, disk, clock);
}

RunResult RunInProcess(const std::vector<std::string>& args, const std::string& dir,
                       DiskInterface& disk, Clock& clock) {
  // Declared first and so destroyed last: the old directory comes back after the run, also when
  // RunQfx throws.
  ScopedChdir here(dir);
  StringSink sink;
  StringSink error_sink;
  RunResult result;
  {
    // The inner scope ends the console and diagnostics, which refer to the sinks, before the texts
    // are moved out.
    Console console(sink);
    Diagnostics diagnostics(error_sink);
    result.status = RunQfx(args, Platform{disk, console, clock, diagnostics});
  }
  result.output = std::move(sink.text);
  result.errors = std::move(error_sink.text);
  return result;
}

namespace {

// Starts `program` in `dir` with standard input from /dev/null, standard
// output on `out_fd` (or else the file `out_path`) and standard error on
// `err_fd` (or else ours).
pid_t Launch(const std::string& program, const std::vector<std::string>& args,
             const std::string& dir, const std::vector<std::string>& env, int out_fd,
             const std::string& out_path, int err_fd) {
  // The child carries out these actions in the order they are added. The directory change comes
  // last, so a relative `out_path` is resolved against the caller's directory, not `dir`.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  // The child starts with the signal dispositions a shell would give it,
  // whatever the test runner ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without this flag the signal set is not applied, and a SIGPIPE ignored here would stay ignored
  // across the exec.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = ChildEnvironment(env);
  std::vector<char*> argv = PointerArray(argv_strings);
  std::vector<char*> envp = PointerArray(env_strings);

  pid_t pid = -1;
  int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number instead of setting errno; storing it there lets callers
  // report it through SystemFailure.
  if (spawned != 0) {
    errno = spawned;
    return -1;
  }
  return pid;
}

// Standard output of the child: caught (fd -1, no path), a file, or a
// descriptor of the caller's.
BinaryResult Spawn(const std::string& program, const std::vector<std::string>& args,
                   const std::string& dir, const std::vector<std::string>& env,
                   const std::string& stdout_path, int stdout_fd) {
  bool capture = stdout_path.empty() && stdout_fd < 0;
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  // Close-on-exec keeps the pipe ends themselves out of the child; the copies that dup2 makes on 1
  // and 2 lack the flag and stay open.
  if (capture && ::pipe2(out_pipe, O_CLOEXEC) != 0) SystemFailure("pipe");
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) SystemFailure("pipe");

  pid_t pid =
      Launch(program, args, dir, env, capture ? out_pipe[1] : stdout_fd, stdout_path, err_pipe[1]);
  // Saved because the close calls below may overwrite errno.
  int spawn_errno = errno;
  // Our write ends must go before Drain, or its reads would never see end of file. A caller's
  // `stdout_fd` is left open.
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    if (out_pipe[0] >= 0) ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    errno = spawn_errno;
    SystemFailure("posix_spawn " + program);
  }

  BinaryResult result;
  // Draining comes before waiting: a child blocked on a full pipe would never exit.
  Drain(out_pipe[0], err_pipe[0], &result.out, &result.err);
  result.status = WaitProgram(pid);
  return result;
}

}  // namespace

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& dir) {
  // With both descriptors at -1, Launch opens the path for standard output and lets the child
  // inherit our standard error.
  pid_t pid = Launch(program, args, dir, {}, -1, "/dev/null", -1);
  if (pid < 0) SystemFailure("posix_spawn " + program);
  return pid;
}

int WaitProgram(pid_t pid) {
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) SystemFailure("waitpid");
  }
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // Exit status 3 comes back as 3, and death by SIGKILL (9) as 137.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

BinaryResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                        const std::string& dir, const std::vector<std::string>& env,
                        const std::string& stdout_path) {
  return Spawn(program, args, dir, env, stdout_path, -1);
}

BinaryResult RunProgramToFd(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir, const std::vector<std::string>& env,
                            int stdout_fd) {
  return Spawn(program, args, dir, env, "", stdout_fd);
}

}  // namespace testkit
}  // namespace qfx
