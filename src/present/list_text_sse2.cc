/*
 * Finds where a text's first control byte or DEL lies, by two routes that give the same answer.
 */
#include "present/list_text_sse2.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qfx {

size_t KeptPrefixBytewise(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x20 && bytes[i] != 0x7F) {
    ++i;
  }
  return i;
}

#if defined(__SSE2__)

namespace {

// One bit for each of the sixteen bytes that is a control byte or DEL.
inline uint32_t ControlMask(__m128i x) {
  // An unsigned maximum with 0x1F stays 0x1F only for bytes 0x00 to 0x1F; a signed compare would
  // also catch 0x80 to 0xFF.
  __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
  control = _mm_or_si128(control, _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
  return static_cast<uint32_t>(_mm_movemask_epi8(control));
}

}  // namespace

size_t KeptPrefixSse2(std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  if (n < 16) return KeptPrefixBytewise(bytes);
  size_t at = 0;
  for (; at + 16 <= n; at += 16) {
    uint32_t mask = ControlMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
    if (mask != 0) return at + static_cast<size_t>(__builtin_ctz(mask));
  }
  if (at == n) return n;
  // With n = 20 the loop stops at 16 and bytes 4 to 19 are loaded; shifting by 12 drops the bytes
  // already looked at, so bit 0 stands for byte 16.
  uint32_t mask =
      ControlMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16))) >> (16 - (n - at));
  return mask != 0 ? at + static_cast<size_t>(__builtin_ctz(mask)) : n;
}

#else

size_t KeptPrefixSse2(std::string_view bytes) { return KeptPrefixBytewise(bytes); }

#endif

}  // namespace qfx
