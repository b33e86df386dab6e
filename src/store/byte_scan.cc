/*
 * Compares sixteen bytes at a step where SSE2 is built in and switched on, while a whole block
 * fits before `end`; the plain loop then finishes the rest, or does it all.
 */
#include "store/byte_scan.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/fast_paths.h"

namespace qfx {

size_t FindEitherByte(const unsigned char* text, size_t from, size_t end, unsigned char a,
                      unsigned char b) {
  size_t i = from;
#if defined(__SSE2__)
  static const bool fast = FastPathOn("byte-scan");
  if (fast) {
    const __m128i want_a = _mm_set1_epi8(static_cast<char>(a));
    const __m128i want_b = _mm_set1_epi8(static_cast<char>(b));
    for (; i + 16 <= end; i += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      uint32_t mask = static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, want_a), _mm_cmpeq_epi8(x, want_b))));
      // Bit k of the mask stands for byte k of the block, so the lowest set bit is the earliest
      // match: a mask of 0x28 gives i + 3.
      if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
  }
#endif
  for (; i < end; ++i) {
    if (text[i] == a || text[i] == b) return i;
  }
  return end;
}

}  // namespace qfx
