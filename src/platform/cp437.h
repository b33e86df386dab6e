#ifndef QFX_PLATFORM_CP437_H_
#define QFX_PLATFORM_CP437_H_

#include <string>
#include <string_view>

namespace qfx {

// The UTF-8 text of one byte of the board's character set, code page 437:
// printable ASCII as itself, bytes 1 to 31 and 127 as the glyphs a PC
// screen showed for them (so ESC is a left arrow), 0 as a blank.
std::string_view Cp437Glyph(unsigned char byte);

// Appends every byte of `bytes` as its glyph; no control byte survives.
void AppendCp437AsUtf8(std::string& out, std::string_view bytes);

}  // namespace qfx

#endif
