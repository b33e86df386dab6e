#ifndef QFX_PLATFORM_CODING_H_
#define QFX_PLATFORM_CODING_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace qfx {

// Fixed-width little-endian integers, the byte order of every host file.

inline void EncodeFixed16(uint8_t* dst, uint16_t value) {
  dst[0] = static_cast<uint8_t>(value);
  dst[1] = static_cast<uint8_t>(value >> 8);
}

inline void EncodeFixed32(uint8_t* dst, uint32_t value) {
  dst[0] = static_cast<uint8_t>(value);
  dst[1] = static_cast<uint8_t>(value >> 8);
  dst[2] = static_cast<uint8_t>(value >> 16);
  dst[3] = static_cast<uint8_t>(value >> 24);
}

inline uint16_t DecodeFixed16(const uint8_t* src) {
  return static_cast<uint16_t>(src[0] | (src[1] << 8));
}

inline uint32_t DecodeFixed32(const uint8_t* src) {
  // Widened before shifting, because a byte of 128 or more shifted by 24 would overflow int.
  return static_cast<uint32_t>(src[0]) | static_cast<uint32_t>(src[1]) << 8 |
         static_cast<uint32_t>(src[2]) << 16 | static_cast<uint32_t>(src[3]) << 24;
}

inline int32_t DecodeSigned32(const uint8_t* src) {
  return static_cast<int32_t>(DecodeFixed32(src));
}
inline void EncodeSigned32(uint8_t* dst, int32_t value) {
  EncodeFixed32(dst, static_cast<uint32_t>(value));
}

// This machine: how it loads a word whole from memory, in its own byte
// order. The loads below take the machine as a parameter, so that a test
// can run them as a machine of the other byte order would.
struct NativeMachine {
  static constexpr std::endian kOrder = std::endian::native;
  static uint64_t Load64(const uint8_t* src) {
    uint64_t word;
    std::memcpy(&word, src, sizeof word);
    return word;
  }
  static uint32_t Load32(const uint8_t* src) {
    uint32_t word;
    std::memcpy(&word, src, sizeof word);
    return word;
  }
};

// Little-endian words loaded whole: one load on a little-endian machine,
// its bytes swapped on a big-endian one.
template <typename Machine = NativeMachine>
inline uint64_t LoadFixed64(const uint8_t* src) {
  uint64_t word = Machine::Load64(src);
  if constexpr (Machine::kOrder == std::endian::big) word = __builtin_bswap64(word);
  return word;
}
template <typename Machine = NativeMachine>
inline uint32_t LoadFixed32(const uint8_t* src) {
  uint32_t word = Machine::Load32(src);
  if constexpr (Machine::kOrder == std::endian::big) word = __builtin_bswap32(word);
  return word;
}

}  // namespace qfx

#endif
