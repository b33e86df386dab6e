#include "platform/sha256_ni.h"

#include "platform/sha256.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QFX_SHA_NI 1
#endif

namespace qfx {

#if defined(QFX_SHA_NI)

// Only these functions may use the instructions; the rest of the build
// stays generic, and they run only where the CPU says it has them.
#define QFX_SHA_TARGET __attribute__((target("sha,sse4.1")))

namespace {

// The four big-endian words at `p`, the first in the lowest lane.
QFX_SHA_TARGET inline __m128i LoadWords(const uint8_t* p) {
  const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), swap);
}

// Four rounds with message words w and the constants from kSha256Round[at].
// SHA256RNDS2 takes {C,D,G,H} and {A,B,E,F} and gives the new {A,B,E,F}
// after two rounds, with the words of those rounds in the low half of its
// third operand; the {A,B,E,F} it was given is the new {C,D,G,H}.
QFX_SHA_TARGET inline void Rounds(__m128i& abef, __m128i& cdgh, __m128i w, int at) {
  __m128i wk =
      _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256Round + at)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
}

// Words t..t+3 of the schedule from the sixteen before them, held as
// w0 = t-16.., w1 = t-12.., w2 = t-8.., w3 = t-4..: MSG1 adds sigma0 of
// t-15.. to t-16.., then t-7.. (w3:w2 shifted down a word), and MSG2 adds
// sigma1 of t-2.., two of which it makes itself.
QFX_SHA_TARGET inline __m128i Schedule(__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
  __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w0, w1), _mm_alignr_epi8(w3, w2, 4));
  return _mm_sha256msg2_epu32(sum, w3);
}

}  // namespace

QFX_SHA_TARGET void Sha256BlocksNi(uint32_t state[8], const uint8_t* blocks, size_t count) {
  // _mm_set_epi32 names the highest lane first.
  __m128i abef = _mm_set_epi32(static_cast<int>(state[0]), static_cast<int>(state[1]),
                               static_cast<int>(state[4]), static_cast<int>(state[5]));
  __m128i cdgh = _mm_set_epi32(static_cast<int>(state[2]), static_cast<int>(state[3]),
                               static_cast<int>(state[6]), static_cast<int>(state[7]));
  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_before = abef, cdgh_before = cdgh;
    __m128i w0 = LoadWords(blocks), w1 = LoadWords(blocks + 16);
    __m128i w2 = LoadWords(blocks + 32), w3 = LoadWords(blocks + 48);
    Rounds(abef, cdgh, w0, 0);
    Rounds(abef, cdgh, w1, 4);
    Rounds(abef, cdgh, w2, 8);
    Rounds(abef, cdgh, w3, 12);
    for (int at = 16; at < 64; at += 16) {
      w0 = Schedule(w0, w1, w2, w3);
      Rounds(abef, cdgh, w0, at);
      w1 = Schedule(w1, w2, w3, w0);
      Rounds(abef, cdgh, w1, at + 4);
      w2 = Schedule(w2, w3, w0, w1);
      Rounds(abef, cdgh, w2, at + 8);
      w3 = Schedule(w3, w0, w1, w2);
      Rounds(abef, cdgh, w3, at + 12);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), abef);
  state[0] = lanes[3], state[1] = lanes[2], state[4] = lanes[1], state[5] = lanes[0];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), cdgh);
  state[2] = lanes[3], state[3] = lanes[2], state[6] = lanes[1], state[7] = lanes[0];
}

bool Sha256NiSupported() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1)) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & bit_SHA) != 0;
}

#else

bool Sha256NiSupported() { return false; }

void Sha256BlocksNi(uint32_t state[8], const uint8_t* blocks, size_t count) {
  Sha256BlocksPortable(state, blocks, count);
}

#endif

}  // namespace qfx
