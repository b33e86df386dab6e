#ifndef QFX_PLATFORM_RUN_ERROR_H_
#define QFX_PLATFORM_RUN_ERROR_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/disk.h"

namespace qfx {

// Ends the run: a failed file operation ("Runtime error NNN at PLACE.").
// Thrown from where the failure is seen, caught once at the top of a run.
class RunError {
 public:
  RunError(int code, std::string place) : code_(code), place_(std::move(place)) {}
  RunError(int code, std::string_view operation, std::string_view file)
      : code_(code), place_(std::string(operation) + ' ' + std::string(file)), file_(file) {}

  int code() const { return code_; }
  const std::string& place() const { return place_; }
  // The file of the place, as the program formed it.
  const std::string& file() const { return file_; }
  // The line for standard error, in Linux terms, without "qfx: "; empty
  // when the place and what the disk noted are to make it.
  const std::string& detail() const { return detail_; }
  // The reader of standard output went away (a pager quit): the run ends
  // with its number and says nothing more anywhere.
  bool quiet() const { return quiet_; }

  RunError& WithDetail(std::string detail) {
    detail_ = std::move(detail);
    return *this;
  }
  RunError& Quietly() {
    quiet_ = true;
    return *this;
  }

 private:
  int code_;
  std::string place_;
  std::string file_;
  std::string detail_;
  bool quiet_ = false;
};

// Ends the run at once because a signal asked it to (SIGINT, SIGTERM,
// SIGHUP), thrown at a record boundary once the record is written.
class RunInterrupted {
 public:
  explicit RunInterrupted(int signal) : signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

// Ends the run with a plain exit status and no error line (a command that
// has already said why, such as a missing configuration file).
class RunExit {
 public:
  explicit RunExit(int status) : status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// The exit status of a command line that cannot be read (sysexits'
// EX_USAGE, clear of the DOS error numbers).
inline constexpr int kUsageStatus = 64;

// `operation` is a verb ("open", "read", ...), `file` the name as formed.
[[noreturn]] void Fail(int code, std::string_view operation, std::string_view file);
// The same with a line for standard error saying why.
[[noreturn]] void FailBecause(int code, std::string_view operation, std::string_view file,
                              std::string reason);

// The line a failed run ends with, CR LF included.
std::string RunErrorLine(const RunError& error);
// The same without its line end.
std::string RunErrorText(const RunError& error);

// The line for standard error (without "qfx: "): the error's own detail,
// else one made of its place, the host path and the system's reason that
// the disk noted for that file, else of what the disk can tell of it.
std::string FailureDetail(const RunError& error, DiskInterface& disk);

// People's words for a DOS error number ("access denied").
std::string_view DosErrorWords(int code);

}  // namespace qfx

#endif
