#ifndef QFX_TESTS_COMMANDS_REFRESH_FIXTURES_H_
#define QFX_TESTS_COMMANDS_REFRESH_FIXTURES_H_

// The dates the tests of refresh share, and a record as refresh leaves it.

#include <ctime>

#include "platform/clock.h"
#include "store/day_number.h"
#include "store/file_entry.h"
#include "support/record_checks.h"

namespace qfx {
namespace refresh_fixtures {

// Refresh never looks at today; a date far from every record shows that.
inline constexpr CivilDate kToday{7, 4, 2024};
inline const time_t kFileTime = testkit::UtcTime(2001, 6, 15, 12, 0);
inline const DayNumber kFileDay = DayFromDate(6, 15, 2001);

// `e` once refresh has found its file of `size` bytes, dated `file_day`.
inline FileEntry Refreshed(FileEntry e, int32_t size, int32_t points,
                           DayNumber file_day = kFileDay) {
  e.size = size;
  e.points = points;
  e.downloads = 0;
  e.file_day = file_day;
  return e;
}

}  // namespace refresh_fixtures
}  // namespace qfx

#endif
