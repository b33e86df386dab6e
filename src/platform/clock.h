#ifndef QFX_PLATFORM_CLOCK_H_
#define QFX_PLATFORM_CLOCK_H_

namespace qfx {

struct CivilDate {
  int month = 1;
  int day = 1;
  int year = 1980;
};

// A moment in local time, with its offset from UTC.
struct CivilTime {
  CivilDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utc_offset_minutes = 0;
};

// The system date; tests replace it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual CivilDate Today() = 0;
  // Now, for the stamps of exports. A clock that knows only the date gives
  // the start of that day in UTC.
  virtual CivilTime Now() { return CivilTime{Today()}; }
};

// Today in local time (TZ).
class SystemClock : public Clock {
 public:
  CivilDate Today() override;
  CivilTime Now() override;
};

}  // namespace qfx

#endif
