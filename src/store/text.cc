/*
 * Converts between strings and fixed fields that take room + 1 bytes, the length byte included.
 */
#include "store/text.h"

#include <cstring>

namespace qfx {

void DecodeText(const uint8_t* field, size_t room, std::string* text) {
  size_t length = field[0] < room ? field[0] : room;
  text->assign(reinterpret_cast<const char*>(field + 1), length);
}

std::string DecodeText(const uint8_t* field, size_t room) {
  std::string text;
  DecodeText(field, room, &text);
  return text;
}

void EncodeText(uint8_t* field, size_t room, std::string_view text) {
  size_t length = text.size() < room ? text.size() : room;
  // One byte holds the length, so `room` must be at most 255; 256 characters would be recorded as
  // 0.
  field[0] = static_cast<uint8_t>(length);
  std::memcpy(field + 1, text.data(), length);
  std::memset(field + 1 + length, 0, room - length);
}

}  // namespace qfx
