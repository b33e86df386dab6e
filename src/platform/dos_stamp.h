#ifndef QFX_PLATFORM_DOS_STAMP_H_
#define QFX_PLATFORM_DOS_STAMP_H_

#include <cstdint>
#include <ctime>

namespace qfx {

// Packs a local broken-down time the DOS way; times before 1980 give
// 1 January 1980 00:00:00, times after 2107 give 31 December 2107 23:59:58.
uint32_t PackDosStamp(const struct tm& local);

// The stamp of a modification time, in local time (TZ).
uint32_t DosStampFromTime(time_t when);

}  // namespace qfx

#endif
