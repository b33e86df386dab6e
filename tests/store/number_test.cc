#include "store/number.h"

#include <gtest/gtest.h>

namespace qfx {
namespace {

TEST(NumberTest, Converts) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},
      {"12", 12},
      {"+12", 12},
      {"-5", -5},
      {"007", 7},  // leading zeros
      {"-0", 0},
      {"0000000000002147483647", 2147483647},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},  // decimal magnitude above the limit
      {"-2147483647", -2147483647},
      {"-2147483648", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"$10", 16},
      {"$ff", 255},
      {"$FF", 255},
      {"$aBcD", 0xABCD},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", INT32_MIN},  // 32 bits with the top bit set: negative
      {"$FFFFFFFF", -1},
      {"$ffffffff", -1},
      {"$00000000FFFFFFFF", -1},     // leading zeros do not count as bits
      {"$100000000", std::nullopt},  // more than 32 bits
      {"-$10", -16},
      {"+$10", 16},
      {"-$FFFFFFFF", 1},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"-$", std::nullopt},
      {"$$1", std::nullopt},
      {"12abc", std::nullopt},
      {"abc", std::nullopt},
      {"1A", std::nullopt},  // hex letters only after "$"
      {"$G", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"--5", std::nullopt},
      {"+-5", std::nullopt},
      {"5-", std::nullopt},
      {"0x10", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ParseNumber(c.text), c.value);
    EXPECT_EQ(ConvertNumber(c.text), c.value.value_or(0));
  }
}

TEST(NumberTest, StopsAtTheTextEnd) {
  // A view into a longer buffer must not read past its end.
  std::string_view digits("123456", 3);
  EXPECT_EQ(ParseNumber(digits), 123);
  EXPECT_EQ(ParseNumber(std::string_view("12\0"
                                         "3",
                                         4)),
            std::nullopt);
}

}  // namespace
}  // namespace qfx
