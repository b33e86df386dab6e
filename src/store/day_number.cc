/*
 * Converts between calendar dates, day numbers and date texts. DayFromDosStamp unpacks a stamp for
 * DayFromDate; the way back runs through DateFromDay inside PutDayText, which AppendDayText and
 * DayText wrap. Dates already split into month, day and year go to PutDateText, which PutDayText
 * also falls back on. The only state kept between calls is a per-thread table of finished texts.
 */
#include "store/day_number.h"

#include <charconv>
#include <cstring>

namespace qfx {

namespace {

// 32-bit two's complement arithmetic, as the host computes it.
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace

DayNumber DayFromDate(int32_t month, int32_t day, int32_t year) {
  // January and February count as months 11 and 12 of the year before, so a leap day falls at the
  // end of the counted year.
  int32_t t = month < 3 ? -1 : 0;
  int32_t a = Mul(Add(Add(year, 4900), t) / 100, 3) / 4;
  int32_t b = Mul(Sub(Sub(month, 2), Mul(12, t)), 367) / 12;
  int32_t e = Mul(Add(Add(year, 4800), t), 1461) / 4;
  // For 1-1-2000, t is -1, a 51, b 336 and e 2483334, so the day is 2483334 + 336 - 51 + 1 - 32075
  // = 2451545.
  return Sub(Add(Sub(Add(e, b), a), day), 32075);
}

CalendarDate DateFromDay(DayNumber j) {
  // Undoes DayFromDate: 2451545 gives n 68, i 99, k 11 and h 1, hence day 1, month 11 + 2 - 12 = 1
  // and year 100 * 19 + 99 + 1 = 2000.
  int32_t l = Add(j, 68569);
  int32_t n = Mul(4, l) / 146097;
  l = Sub(l, Add(Mul(146097, n), 3) / 4);
  int32_t i = Mul(4000, Add(l, 1)) / 1461001;
  l = Add(Sub(l, Mul(1461, i) / 4), 31);
  int32_t k = Mul(80, l) / 2447;
  int32_t day = Sub(l, Mul(2447, k) / 80);
  int32_t h = k / 11;
  int32_t month = Sub(Add(k, 2), Mul(12, h));
  int32_t year = Add(Add(Mul(100, Sub(n, 49)), i), h);
  return CalendarDate{month, day, year};
}

namespace {

// At most 1 + 11, 1, 1 + 11, 1, 2 + 11 bytes: within kMaxDayText.
char* PutDateText(char* text, int32_t month, int32_t day, int32_t year) {
  char* at = text;
  char* end = text + kMaxDayText;
  auto put = [&at, end](int32_t value) { at = std::to_chars(at, end, value).ptr; };
  if (month < 10) *at++ = '0';
  put(month);
  *at++ = '-';
  if (day < 10) *at++ = '0';
  put(day);
  *at++ = '-';
  if (year < 100) {
    *at++ = '1';
    *at++ = '9';
  }
  put(year);
  return at;
}

}  // namespace

void AppendDateText(std::string& out, int32_t month, int32_t day, int32_t year) {
  char text[kMaxDayText];
  out.append(text, static_cast<size_t>(PutDateText(text, month, day, year) - text));
}

char* PutDayText(char* out, DayNumber day) {
  // Each day of years 1000 to 9999 takes the same ten characters, written
  // from a table of digit pairs. The texts of some eleven years of days
  // are remembered: a listing shows the same dates over and over.
  struct Remembered {
    DayNumber day;
    char text[10];
    bool filled;
  };
  static thread_local Remembered recent[4096];
  // The unsigned cast keeps the index in range for negative days. Days 4096 apart share a slot,
  // and the later one replaces the earlier.
  Remembered& slot = recent[static_cast<uint32_t>(day) % 4096];
  // A fresh slot is all zero, so without the flag day 0 would match it and copy out zero bytes.
  if (slot.filled && slot.day == day) {
    std::memcpy(out, slot.text, 10);
    return out + 10;
  }
  CalendarDate date = DateFromDay(day);
  // Dates outside these ranges would not fit the fixed ten characters; they take the general path
  // and are not remembered.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.year < 1000 ||
      date.year > 9999)
    return PutDateText(out, date.month, date.day, date.year);
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* text = slot.text;
  std::memcpy(text, kPairs + 2 * date.month, 2);
  text[2] = '-';
  std::memcpy(text + 3, kPairs + 2 * date.day, 2);
  text[5] = '-';
  std::memcpy(text + 6, kPairs + 2 * (date.year / 100), 2);
  std::memcpy(text + 8, kPairs + 2 * (date.year % 100), 2);
  slot.day = day;
  slot.filled = true;
  std::memcpy(out, text, 10);
  return out + 10;
}

void AppendDayText(std::string& out, DayNumber day) {
  char text[kMaxDayText];
  out.append(text, static_cast<size_t>(PutDayText(text, day) - text));
}

std::string DateText(int32_t month, int32_t day, int32_t year) {
  std::string text;
  AppendDateText(text, month, day, year);
  return text;
}

std::string DayText(DayNumber day) {
  std::string text;
  AppendDayText(text, day);
  return text;
}

DayNumber DayFromDosStamp(uint32_t dos_stamp) {
  uint32_t date = dos_stamp >> 16;
  // Bits 9 to 15 count years from 1980, bits 5 to 8 hold the month and bits 0 to 4 the day: 0x2821
  // is 20, 1 and 1, so 1-1-2000.
  int32_t year = static_cast<int32_t>(date >> 9) + 1980;
  int32_t month = static_cast<int32_t>((date >> 5) & 0x0F);
  int32_t day = static_cast<int32_t>(date & 0x1F);
  return DayFromDate(month, day, year);
}

}  // namespace qfx
