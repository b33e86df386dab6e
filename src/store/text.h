#ifndef QFX_STORE_TEXT_H_
#define QFX_STORE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace qfx {

// A length-prefixed text field: one length byte, then room for `room`
// characters. A length byte above the room reads as the room, so a text
// never runs into the next field.
std::string DecodeText(const uint8_t* field, size_t room);
// The same into `text`, which keeps its room.
void DecodeText(const uint8_t* field, size_t room, std::string* text);
// Stores `text` cut to `room`; the bytes past it are zeros.
void EncodeText(uint8_t* field, size_t room, std::string_view text);

// Letters a to z become A to Z; every other byte stays.
inline std::string UpperCase(std::string_view text) { return UpperCaseAscii(text); }

// The first `n` characters of `text`.
inline std::string_view Cut(std::string_view text, size_t n) { return text.substr(0, n); }

}  // namespace qfx

#endif
