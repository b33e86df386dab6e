#include "present/plain_prefix_sse2.h"

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qfx {

#if defined(__SSE2__)

namespace {

size_t FirstBit(uint32_t mask) { return static_cast<size_t>(__builtin_ctz(mask)); }

// The scan for a set of sizeof...(k) escaped bytes, its compares unrolled
// and each escaped byte held in a register of its own.
template <size_t... k>
size_t Scan(const char* p, size_t n, const EscapeSet& set, std::index_sequence<k...>) {
  const __m128i escaped[] = {_mm_load_si128(reinterpret_cast<const __m128i*>(set.Repeated(k)))...};
  // One bit for each of the sixteen bytes of `x` that does not stand as
  // itself. Plus one and compared as signed, below 0x21 are what were
  // 0x00 to 0x1F, 0x7F and 0x80 to 0xFF.
  auto coded_mask = [&](__m128i x) {
    __m128i coded = _mm_cmpgt_epi8(_mm_set1_epi8(0x21), _mm_add_epi8(x, _mm_set1_epi8(1)));
    ((coded = _mm_or_si128(coded, _mm_cmpeq_epi8(x, escaped[k]))), ...);
    return static_cast<uint32_t>(_mm_movemask_epi8(coded));
  };
  if (n >= 16) {
    size_t at = 0;
    for (; at + 16 <= n; at += 16) {
      uint32_t mask = coded_mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
      if (mask != 0) return at + FirstBit(mask);
    }
    if (at == n) return n;
    // The last few, looked at as the sixteen bytes that end the text.
    uint32_t mask = coded_mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16))) >>
                    (16 - (n - at));
    return mask != 0 ? at + FirstBit(mask) : n;
  }
  if (n >= 8) {
    // The first eight bytes and the last eight, which may overlap.
    uint32_t mask = coded_mask(
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8))));
    if (mask & 0xFF) return FirstBit(mask);
    mask >>= 8;
    return mask != 0 ? n - 8 + FirstBit(mask) : n;
  }
  if (n >= 4) {
    // The first four bytes and the last four; the other lanes, zero, count
    // for nothing.
    int32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    uint32_t mask =
        coded_mask(_mm_unpacklo_epi32(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(last)));
    if (mask & 0xF) return FirstBit(mask);
    mask = (mask >> 4) & 0xF;
    return mask != 0 ? n - 4 + FirstBit(mask) : n;
  }
  size_t at = 0;
  while (at < n && set.Plain(static_cast<unsigned char>(p[at]))) ++at;
  return at;
}

}  // namespace

size_t PlainPrefixSse2(std::string_view bytes, const EscapeSet& set) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  // Every set escapes at least one byte.
  switch (set.escaped_count()) {
    case 1: return Scan(p, n, set, std::make_index_sequence<1>());
    case 2: return Scan(p, n, set, std::make_index_sequence<2>());
    case 3: return Scan(p, n, set, std::make_index_sequence<3>());
    case 4: return Scan(p, n, set, std::make_index_sequence<4>());
    case 5: return Scan(p, n, set, std::make_index_sequence<5>());
    case 6: return Scan(p, n, set, std::make_index_sequence<6>());
    case 7: return Scan(p, n, set, std::make_index_sequence<7>());
    default: return Scan(p, n, set, std::make_index_sequence<8>());
  }
}

#else

size_t PlainPrefixSse2(std::string_view bytes, const EscapeSet& set) {
  return PlainPrefixBytewise(bytes, set);
}

#endif

static_assert(EscapeSet::kMaxEscapes == 8, "PlainPrefixSse2 has a case for each size of set");

}  // namespace qfx
