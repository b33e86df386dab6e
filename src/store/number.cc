/*
 * Parses by stripping the sign, then the "$", then adding up digits under a limit.
 */
#include "store/number.h"

namespace qfx {

std::optional<int32_t> ParseNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  bool hex = !text.empty() && text[0] == '$';
  if (hex) text.remove_prefix(1);
  // Reached by a bare "+" or "-$" as well as by an empty text.
  if (text.empty()) return std::nullopt;

  uint64_t limit = hex ? 0xFFFFFFFFu : 2147483647u;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > limit) return std::nullopt;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  // "-$FFFFFFFF" gives 1, while "-2147483648" was already refused by the limit.
  if (negative) bits = 0u - bits;  // wraps as the host's 32-bit negation does
  return static_cast<int32_t>(bits);
}

}  // namespace qfx
