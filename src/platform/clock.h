#ifndef QFX_PLATFORM_CLOCK_H_
#define QFX_PLATFORM_CLOCK_H_

namespace qfx {

struct CivilDate {
  int month = 1;
  int day = 1;
  int year = 1980;
};

// The system date; tests replace it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual CivilDate Today() = 0;
};

// Today in local time (TZ).
class SystemClock : public Clock {
 public:
  CivilDate Today() override;
};

}  // namespace qfx

#endif
