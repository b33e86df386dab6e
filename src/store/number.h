#ifndef QFX_STORE_NUMBER_H_
#define QFX_STORE_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace qfx {

// Reads a signed 32-bit number: an optional "+" or "-", then decimal digits
// or "$" and hexadecimal digits, and nothing else. nullopt when the text
// does not convert (a decimal magnitude above 2147483647, a hexadecimal
// value of more than 32 bits). Hexadecimal with the top bit set is negative.
std::optional<int32_t> ParseNumber(std::string_view text);

// The same, with 0 for a text that does not convert.
inline int32_t ConvertNumber(std::string_view text) { return ParseNumber(text).value_or(0); }

}  // namespace qfx

#endif
