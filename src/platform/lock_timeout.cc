/*
 * Turns the text of QFX_LOCK_TIMEOUT into whole seconds, with a warning text when the value was
 * not taken as written. Parsing works on a plain string, apart from the read of the environment,
 * and bad input still returns a usable timeout.
 */
#include "platform/lock_timeout.h"

#include <cstdlib>
#include <string_view>

namespace qfx {

LockTimeout ParseLockTimeout(const char* value) {
  LockTimeout timeout;
  if (value == nullptr || *value == '\0') return timeout;
  std::string_view text(value);
  bool digits = text.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits) {
    timeout.problem = "QFX_LOCK_TIMEOUT=" + std::string(text) +
                      " is not whole seconds in digits (such as 300): waiting up to " +
                      std::to_string(LockTimeout::kDefaultSeconds) + " seconds";
    return timeout;
  }
  // Leading zeros aside, more than five digits is more than a day anyway.
  size_t first = text.find_first_not_of('0');
  // Zeros alone strip to nothing and become "0", so 0000 gives 0; 000300 gives 300.
  std::string_view significant = first == std::string_view::npos ? "0" : text.substr(first);
  // The length test keeps long digit strings from atol, whose result on overflow is undefined.
  long seconds = significant.size() > 5 ? LockTimeout::kMostSeconds + 1L
                                        : std::atol(std::string(significant).c_str());
  if (seconds > LockTimeout::kMostSeconds) {
    timeout.seconds = LockTimeout::kMostSeconds;
    timeout.problem = "QFX_LOCK_TIMEOUT=" + std::string(text) +
                      " is more than a day: waiting up to " +
                      std::to_string(LockTimeout::kMostSeconds) + " seconds";
    return timeout;
  }
  timeout.seconds = static_cast<int>(seconds);
  return timeout;
}

LockTimeout EnvironmentLockTimeout() { return ParseLockTimeout(std::getenv("QFX_LOCK_TIMEOUT")); }

}  // namespace qfx
