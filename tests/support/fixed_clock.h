#ifndef QFX_TESTS_SUPPORT_FIXED_CLOCK_H_
#define QFX_TESTS_SUPPORT_FIXED_CLOCK_H_

#include "platform/clock.h"

namespace qfx {

// A clock that shows the date it is given.
class FixedClock : public Clock {
 public:
  explicit FixedClock(CivilDate date) : date_(date) {}
  CivilDate Today() override { return date_; }
  void Set(CivilDate date) { date_ = date; }

 private:
  CivilDate date_;
};

}  // namespace qfx

#endif
