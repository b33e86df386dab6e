#ifndef QFX_PLATFORM_LIMITED_PROGRAM_H_
#define QFX_PLATFORM_LIMITED_PROGRAM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qfx {

// Bounds put on an outside program that reads a hostile upload.
struct ProgramLimits {
  int64_t max_file_bytes = -1;  // the largest file it may write; -1: no bound
  int cpu_seconds = 60;
};

struct ProgramOutcome {
  bool started = false;
  bool exited = false;  // ended by itself; exit_status is then valid
  int exit_status = -1;
  int signal = 0;        // the signal that ended it, when it did not exit
  bool stopped = false;  // the output reader asked to stop it
};

// Takes a chunk of the program's standard output; false stops the program.
using OutputReader = std::function<bool(const char* data, size_t n)>;

// Runs argv[0] (searched on PATH) with the given arguments, never through a
// shell, in working_dir, with the limits set, standard input and error on
// /dev/null, and standard output to `output` (or /dev/null when it is
// empty), and waits for it. A file the program writes past
// max_file_bytes ends it with SIGXFSZ.
ProgramOutcome RunLimitedProgram(const std::vector<std::string>& argv,
                                 const std::string& working_dir, const ProgramLimits& limits,
                                 const OutputReader& output = nullptr);

}  // namespace qfx

#endif
