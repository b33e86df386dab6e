#ifndef QFX_PLATFORM_LIMITED_PROGRAM_H_
#define QFX_PLATFORM_LIMITED_PROGRAM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qfx {

// Bounds put on an outside program that reads a hostile upload.
struct ProgramLimits {
  int64_t max_file_bytes = -1;  // the largest file it may write; -1: no bound
  int cpu_seconds = 60;
  // Wall-clock time before it is killed: a program blocked on something
  // uses no CPU and would never meet cpu_seconds.
  int wall_seconds = 30;
};

struct ProgramOutcome {
  bool missing = false;  // not found on PATH: not installed
  bool started = false;
  bool timed_out = false;  // killed at wall_seconds
  bool exited = false;     // ended by itself; exit_status is then valid
  int exit_status = -1;
  int signal = 0;        // the signal that ended it, when it did not exit
  bool stopped = false;  // the output reader asked to stop it
};

// Takes a chunk of the program's standard output; false stops the program.
using OutputReader = std::function<bool(const char* data, size_t n)>;

// A program's name as found on PATH (a name with a "/" as it is); empty
// PATH entries (the current directory) are not searched.
std::optional<std::string> FindProgram(const std::string& name);

// The arguments as execve takes them, pointing into `argv`, which must
// outlive them.
std::vector<char*> ExecArguments(const std::vector<std::string>& argv);

// Waits on the read end of a child's report pipe, which a successful exec
// closes and a failed one writes its errno to, and closes it: 0 when the
// program started, else that errno.
int ExecError(int report_fd);

// The descriptor number a child gets for the file handed to it.
constexpr int kHandedDescriptor = 3;

// Runs argv[0] (searched on PATH) with the given arguments, never through a
// shell, in working_dir, with the limits set, standard input and error on
// /dev/null, and standard output to `output` (or /dev/null when it is
// empty), and waits for it. A file the program writes past
// max_file_bytes ends it with SIGXFSZ. `handed_fd`, when not -1, is the
// child's descriptor kHandedDescriptor.
//
// The program runs in a process group of its own, which is killed at the
// wall-clock limit and when a signal ends the run: then, with the group
// gone and waited for, RunInterrupted is thrown.
ProgramOutcome RunLimitedProgram(const std::vector<std::string>& argv,
                                 const std::string& working_dir, const ProgramLimits& limits,
                                 const OutputReader& output = nullptr, int handed_fd = -1);

}  // namespace qfx

#endif
