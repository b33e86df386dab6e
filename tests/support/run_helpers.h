#ifndef QFX_TESTS_SUPPORT_RUN_HELPERS_H_
#define QFX_TESTS_SUPPORT_RUN_HELPERS_H_

#include <memory>
#include <optional>
#include <string>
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

// Passes every call on to another disk; derive and override the calls a
// test wants to watch or break.
class ForwardingDisk : public DiskInterface {
 public:
  explicit ForwardingDisk(DiskInterface& inner) : inner_(inner) {}
  std::optional<FoundFile> FindFile(const std::string& path) override {
    return inner_.FindFile(path);
  }
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return inner_.Open(path, mode, file);
  }
  int Remove(const std::string& path) override { return inner_.Remove(path); }
  std::optional<std::string> HostPath(const std::string& path) override {
    return inner_.HostPath(path);
  }
  int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) override {
    return inner_.ListDirectory(dir_path, entries);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  int SyncDirectory(const std::string& dir_path) override { return inner_.SyncDirectory(dir_path); }

 protected:
  DiskInterface& inner_;
};

// Notes every call that reaches the disk, in order: "find PATH",
// "open PATH", "remove PATH", "host PATH", each path as the program formed it.
class RecordingDisk : public ForwardingDisk {
 public:
  using ForwardingDisk::ForwardingDisk;
  std::optional<FoundFile> FindFile(const std::string& path) override {
    calls.push_back("find " + path);
    return ForwardingDisk::FindFile(path);
  }
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    calls.push_back("open " + path);
    return ForwardingDisk::Open(path, mode, file);
  }
  int Remove(const std::string& path) override {
    calls.push_back("remove " + path);
    return ForwardingDisk::Remove(path);
  }
  std::optional<std::string> HostPath(const std::string& path) override {
    calls.push_back("host " + path);
    return ForwardingDisk::HostPath(path);
  }

  std::vector<std::string> calls;
};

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
#endif

}  // namespace testkit
}  // namespace qfx

#endif
