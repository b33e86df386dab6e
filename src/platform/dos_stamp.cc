#include "platform/dos_stamp.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace qfx {

uint32_t PackDosStamp(const struct tm& local) {
  int64_t year = static_cast<int64_t>(local.tm_year) + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;
  if (year > 2107) {
    uint32_t date = (127u << 9) | (12u << 5) | 31u;
    uint32_t time = (23u << 11) | (59u << 5) | 29u;
    return date << 16 | time;
  }
  uint32_t date = static_cast<uint32_t>(year - 1980) << 9 |
                  static_cast<uint32_t>(local.tm_mon + 1) << 5 |
                  static_cast<uint32_t>(local.tm_mday);
  int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
  uint32_t time = static_cast<uint32_t>(local.tm_hour) << 11 |
                  static_cast<uint32_t>(local.tm_min) << 5 | static_cast<uint32_t>(seconds / 2);
  return date << 16 | time;
}

namespace {

// The broken-down time of `when` read as UTC shifted by `offset` seconds:
// what localtime gives wherever the zone keeps that offset.
struct tm ShiftedTime(int64_t when, int64_t offset) {
  int64_t local = when + offset;
  int64_t days = local / 86400;
  int64_t seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  // Days since 1970-01-01 as a civil date (proleptic Gregorian).
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  struct tm out = {};
  out.tm_year = static_cast<int>(year - 1900);
  out.tm_mon = static_cast<int>(month - 1);
  out.tm_mday = static_cast<int>(day);
  out.tm_hour = static_cast<int>(seconds / 3600);
  out.tm_min = static_cast<int>(seconds / 60 % 60);
  out.tm_sec = static_cast<int>(seconds % 60);
  return out;
}

bool SameFields(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// A span of at most 15 minutes over which localtime is UTC shifted by one
// offset, as checked at both of its ends; no zone changes its offset twice
// within one. It holds for the TZ it was found under, so a run that
// changes the zone finds a new one.
struct OffsetWindow {
  bool known = false;
  bool tz_set = false;
  std::string tz;
  int64_t first = 0;
  int64_t last = 0;
  int64_t offset = 0;
};

constexpr int64_t kWindow = 15 * 60;

bool SameZone(const OffsetWindow& window) {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) return !window.tz_set;
  return window.tz_set && window.tz == tz;
}

// Whether localtime at `when` is the shifted time of `offset`.
bool Agrees(int64_t when, int64_t offset) {
  time_t t = static_cast<time_t>(when);
  struct tm local;
  return localtime_r(&t, &local) != nullptr && local.tm_gmtoff == offset &&
         SameFields(local, ShiftedTime(when, offset));
}

}  // namespace

uint32_t DosStampFromTime(time_t when) {
  // A scan stamps thousands of files of a few days: localtime, a call into
  // the zone's rules each time, is asked once per window of them.
  static thread_local OffsetWindow window;
  int64_t at = static_cast<int64_t>(when);
  if (window.known && at >= window.first && at <= window.last && SameZone(window)) {
    return PackDosStamp(ShiftedTime(at, window.offset));
  }
  struct tm local;
  if (localtime_r(&when, &local) == nullptr) {
    // Out of the range localtime can express: clamp by the sign.
    return PackDosStamp(when < 0 ? tm{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, nullptr}
                                 : tm{0, 0, 0, 1, 0, 300, 0, 0, 0, 0, nullptr});
  }
  int64_t first = at - ((at % kWindow) + kWindow) % kWindow;
  int64_t last = first + kWindow - 1;
  int64_t offset = local.tm_gmtoff;
  window.known = false;
  if (SameFields(local, ShiftedTime(at, offset)) && Agrees(first, offset) && Agrees(last, offset)) {
    const char* tz = std::getenv("TZ");
    window.tz_set = tz != nullptr;
    window.tz = tz != nullptr ? tz : "";
    window.first = first;
    window.last = last;
    window.offset = offset;
    window.known = true;
  }
  return PackDosStamp(local);
}

}  // namespace qfx
