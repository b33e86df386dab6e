#ifndef QFX_PLATFORM_RUN_ERROR_H_
#define QFX_PLATFORM_RUN_ERROR_H_

#include <string>
#include <string_view>

namespace qfx {

// Ends the run: a failed file operation ("Runtime error NNN at PLACE.").
// Thrown from where the failure is seen, caught once at the top of a run.
class RunError {
 public:
  RunError(int code, std::string place, std::string reason = {})
      : code_(code), place_(std::move(place)), reason_(std::move(reason)) {}
  int code() const { return code_; }
  const std::string& place() const { return place_; }
  // Why, for people, on standard error; empty when the place says enough.
  const std::string& reason() const { return reason_; }

 private:
  int code_;
  std::string place_;
  std::string reason_;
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
[[noreturn]] void Fail(int code, std::string_view operation, std::string_view file);
// The same with a line for standard error saying why.
[[noreturn]] void FailBecause(int code, std::string_view operation, std::string_view file,
                              std::string reason);

// The line a failed run ends with, CR LF included.
std::string RunErrorLine(const RunError& error);

}  // namespace qfx

#endif
