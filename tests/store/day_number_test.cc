#include "store/day_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace qfx {
namespace {

struct DateCase {
  int32_t month, day, year;
  DayNumber day_number;
};

// Dates that convert both ways.
const DateCase kRoundTrips[] = {
    {3, 22, 1994, 2449434},  // the version date
    {1, 1, 2000, 2451545},   {12, 31, 1999, 2451544}, {2, 29, 2024, 2460370},
    {2, 28, 1900, 2415079},  {3, 1, 1900, 2415080},  // 1900 has no 29 February
    {11, 30, 1979, 2444208}, {11, 24, -4713, 0},      {1, 1, 1980, 2444240},
    {12, 31, 2107, 2490990}, {3, 1, 2000, 2451605},   {2, 29, 2000, 2451604},
};

TEST(DayNumberTest, ConvertsBothWays) {
  for (const DateCase& c : kRoundTrips) {
    SCOPED_TRACE(DateText(c.month, c.day, c.year));
    EXPECT_EQ(DayFromDate(c.month, c.day, c.year), c.day_number);
    CalendarDate back = DateFromDay(c.day_number);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
    EXPECT_EQ(back.year, c.year);
  }
}

TEST(DayNumberTest, EveryDayOfTheUsedRangeRoundTrips) {
  // Years the tool produces, 1979 to 2112, day by day.
  DayNumber first = DayFromDate(1, 1, 1979);
  DayNumber last = DayFromDate(12, 31, 2112);
  for (DayNumber j = first; j <= last; ++j) {
    CalendarDate date = DateFromDay(j);
    ASSERT_EQ(DayFromDate(date.month, date.day, date.year), j);
    ASSERT_GE(date.month, 1);
    ASSERT_LE(date.month, 12);
    ASSERT_GE(date.day, 1);
    ASSERT_LE(date.day, 31);
    if (j > first) {
      CalendarDate before = DateFromDay(j - 1);
      bool next_day =
          date.day == before.day + 1 && date.month == before.month && date.year == before.year;
      bool next_month = date.day == 1 &&
                        (date.month == before.month + 1 || (date.month == 1 && before.month == 12));
      ASSERT_TRUE(next_day || next_month) << j;
    }
  }
}

TEST(DayNumberTest, OutOfRangeDatesCountOn) {
  struct Case {
    int32_t month, day, year;  // out of range
    int32_t same_month, same_day, same_year;
  } cases[] = {
      {2, 29, 2023, 3, 1, 2023},  // past the end of the month
      {3, 0, 1994, 2, 28, 1994},  // day 0: the last day of the month before
      {0, 1, 1994, 12, 1, 1993},  // month 0: December of the year before
      {13, 1, 1994, 1, 1, 1995},  // months 13 and 14: the next year
      {14, 1, 1994, 2, 1, 1995}, {15, 1, 1994, 3, 3, 1995},  // whatever the formula gives
      {1, 32, 1994, 2, 1, 1994},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DateText(c.month, c.day, c.year));
    EXPECT_EQ(DayFromDate(c.month, c.day, c.year),
              DayFromDate(c.same_month, c.same_day, c.same_year));
  }
}

TEST(DayNumberTest, EndDayOfEveryDayOf1994) {
  // The end day is 31 December of the fifth year on, whatever the day.
  for (DayNumber j = DayFromDate(1, 1, 1994); j <= DayFromDate(12, 31, 1994); ++j) {
    CalendarDate today = DateFromDay(j);
    ASSERT_EQ(DayFromDate(12, 31, today.year + 5), 2451544);
  }
}

TEST(DayNumberTest, DateText) {
  struct Case {
    int32_t month, day, year;
    const char* text;
  } cases[] = {
      {3, 5, 1994, "03-05-1994"},       {12, 31, 94, "12-31-1994"},         {1, 1, 5, "01-01-195"},
      {11, 24, -4713, "11-24-19-4713"},  // a negative year is below 100
      {10, 10, 100, "10-10-100"},       {9, 9, 99, "09-09-1999"},           {0, 0, 0, "00-00-190"},
      {-1, -5, 2000, "0-1-0-5-2000"},  // the tests are on the signed values
      {12, 31, 2107, "12-31-2107"},     {123, 456, 78901, "123-456-78901"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateText(c.month, c.day, c.year), c.text);
  }
  EXPECT_EQ(DayText(0), "11-24-19-4713");
  EXPECT_EQ(DayText(2449434), "03-22-1994");
}

TEST(DayNumberTest, DayFromDosStamp) {
  struct Case {
    uint32_t stamp;
    DayNumber day;
  } cases[] = {
      {0x1C760000u, 2449434},  // 22 March 1994, time half empty
      {0x1C76BFFFu, 2449434},  // the time half is ignored
      {0, 2444208},            // year 1980, month 0, day 0: 30 November 1979
      {0x00210000u, 2444240},  // 1 January 1980
      {0xFF9F0000u, DayFromDate(12, 31, 2107)},
      {0xFFFFFFFFu, DayFromDate(15, 31, 2107)},  // month 15 of a corrupt stamp
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayFromDosStamp(c.stamp), c.day) << std::hex << c.stamp;
  }
  EXPECT_EQ(DayText(DayFromDosStamp(0)), "11-30-1979");
}

TEST(DayNumberTest, ExtremeValuesStayDefined) {
  // Corrupt records carry any 32-bit value; the arithmetic wraps rather
  // than overflowing (the sanitizer build checks this).
  const DayNumber days[] = {INT32_MIN,         INT32_MIN + 1,     -68569,   -68570, -1,
                            INT32_MAX - 68569, INT32_MAX - 68568, INT32_MAX};
  for (DayNumber j : days) {
    CalendarDate date = DateFromDay(j);
    std::string text = DateText(date.month, date.day, date.year);
    EXPECT_FALSE(text.empty()) << j;
    EXPECT_EQ(DayText(j), text);
  }
  const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, 2, 3, INT32_MAX - 1, INT32_MAX};
  for (int32_t m : values) {
    for (int32_t d : values) {
      for (int32_t y : values) {
        DayFromDate(m, d, y);
      }
    }
  }
  EXPECT_EQ(DateText(INT32_MIN, INT32_MIN, INT32_MIN), "0-2147483648-0-2147483648-19-2147483648");
}

TEST(DayNumberTest, PutDayTextGivesDayTextAgainAndAgain) {
  // Every day of the years a board uses, then each again: the second time
  // from what was remembered, and days that share a remembered slot
  // (4,096 apart) or fall outside four-digit years in between.
  std::vector<DayNumber> days;
  for (DayNumber j = DayFromDate(1, 1, 1979); j <= DayFromDate(12, 31, 2030); ++j)
    days.push_back(j);
  for (DayNumber j : {0, 4096, -1, 4095, 2449434, 2449434 + 4096, 2449434 - 4096, 1721424, 1721425,
                      5373484, 5373485, INT32_MIN, INT32_MAX})
    days.push_back(j);
  for (int round = 0; round < 2; ++round) {
    for (DayNumber j : days) {
      char text[kMaxDayText];
      char* end = PutDayText(text, j);
      ASSERT_EQ(std::string(text, end), DayText(j)) << j;
    }
  }
}

}  // namespace
}  // namespace qfx
