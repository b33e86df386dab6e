/*
 * Runs ParseLockTimeout over a table of raw settings and checks the seconds it settles on and the
 * warning, if there is one, including the fallback to 60 and the cap at 86400.
 */
#include "platform/lock_timeout.h"

#include <gtest/gtest.h>

namespace qfx {
namespace {

TEST(LockTimeoutTest, WholeSecondsInDigitsElseAWarning) {
  struct Case {
    const char* value;  // nullptr: not set
    int seconds;
    const char* problem_has;  // "" for none
  } cases[] = {
      {nullptr, 60, ""},
      {"", 60, ""},
      {"0", 0, ""},
      {"5", 5, ""},
      {"300", 300, ""},
      {"0007", 7, ""},
      {"86400", 86400, ""},
      {"86401", 86400, "QFX_LOCK_TIMEOUT=86401 is more than a day: waiting up to 86400 seconds"},
      {"99999999999999999999", 86400, "is more than a day"},
      {"5s", 60,
       "QFX_LOCK_TIMEOUT=5s is not whole seconds in digits (such as 300): waiting up "
       "to 60 seconds"},
      {"-1", 60, "QFX_LOCK_TIMEOUT=-1 is not whole seconds"},
      {"+5", 60, "is not whole seconds"},
      {" 5", 60, "is not whole seconds"},
      {"1.5", 60, "is not whole seconds"},
      {"1m", 60, "is not whole seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    LockTimeout timeout = ParseLockTimeout(c.value);
    EXPECT_EQ(timeout.seconds, c.seconds);
    // With no warning expected the problem text must be exactly empty; otherwise the row's text
    // need only occur in it, so that some rows can name just the telling part.
    if (*c.problem_has == '\0') {
      EXPECT_EQ(timeout.problem, "");
    } else {
      EXPECT_NE(timeout.problem.find(c.problem_has), std::string::npos) << timeout.problem;
    }
  }
}

}  // namespace
}  // namespace qfx
