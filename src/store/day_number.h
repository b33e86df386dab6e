#ifndef QFX_STORE_DAY_NUMBER_H_
#define QFX_STORE_DAY_NUMBER_H_

#include <cstdint>
#include <string>

namespace qfx {

// A Julian Day Number, as every date of a directory record is stored.
using DayNumber = int32_t;

struct CalendarDate {
  int32_t month;
  int32_t day;
  int32_t year;
};

// Fliegel and Van Flandern in signed 32-bit arithmetic (wrapping, never
// undefined), divisions truncating toward zero.
DayNumber DayFromDate(int32_t month, int32_t day, int32_t year);
CalendarDate DateFromDay(DayNumber day);
// MM-DD-YYYY: month and day below 10 get a "0", a year below 100 gets "19".
std::string DateText(int32_t month, int32_t day, int32_t year);
// DateText of DateFromDay.
std::string DayText(DayNumber day);
// The same texts, appended to `out`.
void AppendDateText(std::string& out, int32_t month, int32_t day, int32_t year);
void AppendDayText(std::string& out, DayNumber day);
// DayText written at `out`, which has room for kMaxDayText bytes; returns
// the end. Recent days are remembered, since a listing shows the same few
// dates over and over.
inline constexpr size_t kMaxDayText = 40;
char* PutDayText(char* out, DayNumber day);

// The date half (high 16 bits) of a DOS date-and-time stamp as a day.
DayNumber DayFromDosStamp(uint32_t dos_stamp);

}  // namespace qfx

#endif
