#ifndef QFX_TESTS_SUPPORT_RUN_HELPERS_H_
#define QFX_TESTS_SUPPORT_RUN_HELPERS_H_

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/disk.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace testkit {

// Temporary board directories and a scoped change of directory.
using TempDir = ::qfx::ScratchDir;
using ScopedChdir = ::qfx::ScopedChdir;

// The date the sample board's records were made on.
inline constexpr CivilDate kSampleToday{3, 22, 1994};

struct RunResult {
  int status = 0;
  std::string output;  // every console byte, in order
  std::string errors;  // every byte for standard error, in order
};

// A whole run in this process with the current directory set to `dir`
// (QF.DAT is read from there), console bytes caught in a string. The disk
// is a RealDisk with the drive variables of this process unless one is
// given, so a fault double can stand in for it.
RunResult RunInProcess(const std::vector<std::string>& args, const std::string& dir,
                       CivilDate today = kSampleToday);
RunResult RunInProcess(const std::vector<std::string>& args, const std::string& dir,
                       DiskInterface& disk, CivilDate today = kSampleToday);
// With a clock of the caller's, for runs whose date moves.
RunResult RunInProcess(const std::vector<std::string>& args, const std::string& dir,
                       DiskInterface& disk, Clock& clock);

// The absolute path with every link resolved, as the program shows Linux
// paths to people.
std::string RealPath(const std::string& path);

struct BinaryResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;  // standard output (empty when sent to a file)
  std::string err;  // standard error
};

// Runs `program` with `args` in `dir`, standard input from /dev/null and
// SIGPIPE at its default, as from a shell. Its environment is this
// process's without any QFX_DRIVE_* variable, plus `env` ("NAME=value"
// each, replacing one of the same name). With `stdout_path` set, standard
// output goes to that file (opened for writing, e.g. "/dev/full") instead
// of being caught.
BinaryResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                        const std::string& dir, const std::vector<std::string>& env = {},
                        const std::string& stdout_path = "");

// The same with standard output on `stdout_fd`, a descriptor of the
// caller's (such as the write end of a pipe whose read end is closed).
BinaryResult RunProgramToFd(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir, const std::vector<std::string>& env,
                            int stdout_fd);

// Starts `program` as RunProgram does, standard output to /dev/null and
// standard error on ours, and returns its process id at once, for a test
// that stops it midway. WaitProgram collects it.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& dir);
// The exit status of a started program, or 128 + signal number.
int WaitProgram(pid_t pid);

#ifdef QFX_BINARY
// The same for the built qfx binary.
inline BinaryResult RunBinary(const std::vector<std::string>& args, const std::string& dir,
                              const std::vector<std::string>& env = {},
                              const std::string& stdout_path = "") {
  return RunProgram(QFX_BINARY, args, dir, env, stdout_path);
}
inline BinaryResult RunBinaryToFd(const std::vector<std::string>& args, const std::string& dir,
                                  const std::vector<std::string>& env, int stdout_fd) {
  return RunProgramToFd(QFX_BINARY, args, dir, env, stdout_fd);
}
inline pid_t StartBinary(const std::vector<std::string>& args, const std::string& dir) {
  return StartProgram(QFX_BINARY, args, dir);
}
// Runs the binary to its end, as a test that then kills runs of it at
// random moments measures one: its exit status, and in *micros how long it ran.
inline int TimedRunBinary(const std::vector<std::string>& args, const std::string& dir,
                          int64_t* micros) {
  auto started = std::chrono::steady_clock::now();
  int status = WaitProgram(StartBinary(args, dir));
  *micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                  started)
                .count();
  return status;
}
// Starts the binary, kills it with SIGKILL at a moment drawn from
// [0, window_us] microseconds, and collects it; whether the kill landed
// before the run ended by itself. A run that ended first halves the
// window: the run that measured it may have been slowed by a busy
// machine, and the kills must still land while the program works.
template <typename Random>
bool KillBinaryAtRandom(const std::vector<std::string>& args, const std::string& dir,
                        Random& random, int64_t& window_us) {
  pid_t pid = StartBinary(args, dir);
  std::this_thread::sleep_for(
      std::chrono::microseconds(random() % static_cast<uint64_t>(window_us + 1)));
  bool killed = ::kill(pid, SIGKILL) == 0 && WaitProgram(pid) == 128 + SIGKILL;
  if (!killed) window_us = std::max<int64_t>(window_us / 2, 1000);
  return killed;
}
#endif

}  // namespace testkit
}  // namespace qfx

#endif
