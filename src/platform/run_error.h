#ifndef QFX_PLATFORM_RUN_ERROR_H_
#define QFX_PLATFORM_RUN_ERROR_H_

#include <string>
#include <string_view>

namespace qfx {

// Ends the run: a failed file operation ("Runtime error NNN at PLACE.").
// Thrown from where the failure is seen, caught once at the top of a run.
class RunError {
 public:
  RunError(int code, std::string place, std::string detail = "")
      : code_(code), place_(std::move(place)), detail_(std::move(detail)) {}
  int code() const { return code_; }
  const std::string& place() const { return place_; }
  // Why, in Linux terms, for standard error; empty when the line says all.
  const std::string& detail() const { return detail_; }

 private:
  int code_;
  std::string place_;
  std::string detail_;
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

// `operation` is a verb ("open", "read", ...), `file` the name as formed.
[[noreturn]] void Fail(int code, std::string_view operation, std::string_view file,
                       std::string detail = "");

// The line a failed run ends with, CR LF included.
std::string RunErrorLine(const RunError& error);

}  // namespace qfx

#endif
