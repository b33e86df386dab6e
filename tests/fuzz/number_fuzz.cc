// Number conversion against a reference that works on the digit text
// (leading zeros dropped, then compared by length and order) rather than
// by accumulating a value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "store/number.h"

namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<int32_t> ReferenceNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hex = !text.empty() && text.front() == '$';
  if (hex) text.remove_prefix(1);
  // Catches an empty input as well as a lone sign, "$" or "-$". The sign comes before the "$", so
  // "$-1" fails at the digit check instead.
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (DigitValue(c, hex) < 0) return std::nullopt;
  }
  size_t first = text.find_first_not_of('0');
  std::string_view digits =
      first == std::string_view::npos ? std::string_view() : text.substr(first);

  uint32_t magnitude = 0;
  if (hex) {
    // Eight hex digits fill 32 bits, so "$FFFFFFFF" is accepted and comes out as -1.
    if (digits.size() > 8) return std::nullopt;
  } else {
    constexpr std::string_view kMax = "2147483647";
    if (digits.size() > kMax.size()) return std::nullopt;
    // Digit strings of equal length sort as their values do. The sign plays no part in the limit,
    // so "-2147483648" is rejected just like "2147483648".
    if (digits.size() == kMax.size() && digits > kMax) return std::nullopt;
  }
  for (char c : digits)
    magnitude = magnitude * (hex ? 16u : 10u) + static_cast<uint32_t>(DigitValue(c, hex));
  // Negating as unsigned avoids signed overflow: "-$80000000" stays 0x80000000, which is
  // INT32_MIN.
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<int32_t> parsed = qfx::ParseNumber(text);
  std::optional<int32_t> expected = ReferenceNumber(text);
  FUZZ_CHECK(parsed == expected);
  // ConvertNumber has no way to report a rejection; it must give 0 for such text.
  FUZZ_CHECK(qfx::ConvertNumber(text) == expected.value_or(0));
  return 0;
}
