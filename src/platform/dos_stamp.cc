/*
 * Packs the date into the high 16 bits and the time into the low 16, so that stamps compare as
 * plain integers in time order. Clamping is left to the packing step, which a time_t reaches as
 * local time.
 */
#include "platform/dos_stamp.h"

namespace qfx {

uint32_t PackDosStamp(const struct tm& local) {
  int64_t year = static_cast<int64_t>(local.tm_year) + 1900;
  // Month and day count from 1, so the lowest stamp is 0x00210000, not 0.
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
  // Seconds are kept halved: 13:45:31 gives 26624 + 1440 + 15 = 28079.
  uint32_t time = static_cast<uint32_t>(local.tm_hour) << 11 |
                  static_cast<uint32_t>(local.tm_min) << 5 | static_cast<uint32_t>(seconds / 2);
  return date << 16 | time;
}

uint32_t DosStampFromTime(time_t when) {
  struct tm local;
  if (localtime_r(&when, &local) == nullptr) {
    // Out of the range localtime can express: clamp by the sign.
    return PackDosStamp(when < 0 ? tm{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, nullptr}
                                 : tm{0, 0, 0, 1, 0, 300, 0, 0, 0, 0, nullptr});
  }
  return PackDosStamp(local);
}

}  // namespace qfx
