#ifndef QFX_PRESENT_PLAIN_PREFIX_SSE2_H_
#define QFX_PRESENT_PLAIN_PREFIX_SSE2_H_

#include <cstddef>
#include <string_view>

#include "present/export_text.h"

namespace qfx {

// PlainPrefix sixteen bytes at a time (a short text as its first and
// last few, which may overlap), with SSE2; PlainPrefixBytewise where the
// build has no SSE2.
size_t PlainPrefixSse2(std::string_view bytes, const EscapeSet& set);

}  // namespace qfx

#endif
