#ifndef QFX_STORE_BYTE_SCAN_H_
#define QFX_STORE_BYTE_SCAN_H_

#include <cstddef>

namespace qfx {

// The first place in [from, end) of `text` that holds `a` or `b`; `end`
// when none does. A search looks for the first byte of a word this way, in
// either of its cases. Sixteen bytes at a time where the processor can,
// unless the fast path "byte-scan" is switched off.
size_t FindEitherByte(const unsigned char* text, size_t from, size_t end, unsigned char a,
                      unsigned char b);

}  // namespace qfx

#endif
