#ifndef QFX_PLATFORM_LOCK_TIMEOUT_H_
#define QFX_PLATFORM_LOCK_TIMEOUT_H_

#include <string>

namespace qfx {

// How long a run waits for a lock another run holds: QFX_LOCK_TIMEOUT,
// whole seconds written in digits alone, 0 (no wait) to 86400. A value
// above that waits a day; anything else waits the default, 60 seconds.
struct LockTimeout {
  static constexpr int kDefaultSeconds = 60;
  static constexpr int kMostSeconds = 86400;

  int seconds = kDefaultSeconds;
  // Why the value was not taken as written, for a warning; empty when it was.
  std::string problem;
};

// The value of the variable; nullptr when it is not set.
LockTimeout ParseLockTimeout(const char* value);
LockTimeout EnvironmentLockTimeout();

}  // namespace qfx

#endif
