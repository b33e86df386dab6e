/*
 * Turns the system time into local civil dates and times; a failed conversion gives the default
 * date, 1 January 1980.
 */
#include "platform/clock.h"

#include <ctime>

namespace qfx {

CivilDate SystemClock::Today() {
  time_t now = std::time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return CivilDate{};
  // struct tm counts months from 0 and years from 1900.
  return CivilDate{local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

CivilTime SystemClock::Now() {
  time_t now = std::time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return CivilTime{};
  return CivilTime{CivilDate{local.tm_mon + 1, local.tm_mday, local.tm_year + 1900}, local.tm_hour,
                   local.tm_min, local.tm_sec, static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace qfx
