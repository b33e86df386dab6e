#include "store/day_number.h"

#include <charconv>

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
  int32_t t = month < 3 ? -1 : 0;
  int32_t a = Mul(Add(Add(year, 4900), t) / 100, 3) / 4;
  int32_t b = Mul(Sub(Sub(month, 2), Mul(12, t)), 367) / 12;
  int32_t e = Mul(Add(Add(year, 4800), t), 1461) / 4;
  return Sub(Add(Sub(Add(e, b), a), day), 32075);
}

CalendarDate DateFromDay(DayNumber j) {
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

void AppendDateText(std::string& out, int32_t month, int32_t day, int32_t year) {
  char text[48];
  char* at = text;
  auto put = [&at, &text](int32_t value) { at = std::to_chars(at, text + sizeof text, value).ptr; };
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
  out.append(text, static_cast<size_t>(at - text));
}

void AppendDayText(std::string& out, DayNumber day) {
  CalendarDate date = DateFromDay(day);
  AppendDateText(out, date.month, date.day, date.year);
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
  int32_t year = static_cast<int32_t>(date >> 9) + 1980;
  int32_t month = static_cast<int32_t>((date >> 5) & 0x0F);
  int32_t day = static_cast<int32_t>(date & 0x1F);
  return DayFromDate(month, day, year);
}

}  // namespace qfx
