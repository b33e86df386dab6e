#ifndef QFX_PRESENT_LIST_TEXT_SSE2_H_
#define QFX_PRESENT_LIST_TEXT_SSE2_H_

#include <cstddef>
#include <string_view>

namespace qfx {

// How many bytes at the start of `bytes` a text list keeps as they are:
// none of them a control byte (0x00 to 0x1F) or DEL. Sixteen at a time
// with SSE2 (the last few as the sixteen that end the text); byte by byte
// where the build has no SSE2.
size_t KeptPrefixSse2(std::string_view bytes);
size_t KeptPrefixBytewise(std::string_view bytes);

}  // namespace qfx

#endif
