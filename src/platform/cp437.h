#ifndef QFX_PLATFORM_CP437_H_
#define QFX_PLATFORM_CP437_H_

#include <optional>
#include <string>
#include <string_view>

namespace qfx {

// The UTF-8 text of one byte of the board's character set, code page 437:
// printable ASCII as itself, bytes 1 to 31 and 127 as the glyphs a PC
// screen showed for them (so ESC is a left arrow), 0 as a blank.
std::string_view Cp437Glyph(unsigned char byte);

// Appends every byte of `bytes` as its glyph; no control byte survives.
void AppendCp437AsUtf8(std::string& out, std::string_view bytes);

// The CP437 byte of a Unicode character, the inverse of Cp437Glyph: the
// glyphs of bytes 1 to 31 and 127 give those bytes, and a C0 control
// character or DEL itself gives its own byte; -1 for a character CP437
// cannot hold (U+0000 included).
int Cp437ByteOf(char32_t c);

// The next character of UTF-8 text at `*at`, moving `*at` past it; nullopt
// (moving past one byte) where no well-formed sequence starts: an overlong
// form, a surrogate or anything past U+10FFFF is none.
std::optional<char32_t> NextUtf8(std::string_view text, size_t* at);

// A character as people read it in a message: "U+20AC (€)", the character
// itself left out for a control character.
std::string DescribeCharacter(char32_t c);

// A byte folded for comparing text regardless of case: A-Z and the
// upper-case letters of CP437 (Ç Ü É Ä Å Æ Ö Ñ Σ Φ) become their
// lower-case bytes.
unsigned char Cp437Fold(unsigned char byte);

// Whether a byte is a letter or digit of CP437, a part of a word.
bool IsCp437WordByte(unsigned char byte);

}  // namespace qfx

#endif
