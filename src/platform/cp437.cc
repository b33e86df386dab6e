/*
 * Converts code page 437 bytes to UTF-8 and back, and classifies them for caseless comparison and
 * word finding. One glyph table serves both directions: output appends its entries, while the
 * reverse lookup decodes them with the UTF-8 reader below, sorts them by character and searches
 * the result. Folding and word tests read a second table, computed at compile time. The reverse
 * index is built on the first lookup that needs it and is only read afterwards.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace qfx {

namespace {

// Code page 437 as the PC's screen drew it, each byte in UTF-8; the control
// bytes are the glyphs the display adapter showed for them, 0 a blank.
// clang-format off
constexpr std::string_view kGlyphs[256] = {
    "\x20", "\xE2\x98\xBA", "\xE2\x98\xBB", "\xE2\x99\xA5", "\xE2\x99\xA6", "\xE2\x99\xA3", "\xE2\x99\xA0", "\xE2\x80\xA2",
    "\xE2\x97\x98", "\xE2\x97\x8B", "\xE2\x97\x99", "\xE2\x99\x82", "\xE2\x99\x80", "\xE2\x99\xAA", "\xE2\x99\xAB", "\xE2\x98\xBC",
    "\xE2\x96\xBA", "\xE2\x97\x84", "\xE2\x86\x95", "\xE2\x80\xBC", "\xC2\xB6", "\xC2\xA7", "\xE2\x96\xAC", "\xE2\x86\xA8",
    "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x92", "\xE2\x86\x90", "\xE2\x88\x9F", "\xE2\x86\x94", "\xE2\x96\xB2", "\xE2\x96\xBC",
    " ", "!", "\"", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "\xE2\x8C\x82",
    "\xC3\x87", "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4", "\xC3\xA0", "\xC3\xA5", "\xC3\xA7",
    "\xC3\xAA", "\xC3\xAB", "\xC3\xA8", "\xC3\xAF", "\xC3\xAE", "\xC3\xAC", "\xC3\x84", "\xC3\x85",
    "\xC3\x89", "\xC3\xA6", "\xC3\x86", "\xC3\xB4", "\xC3\xB6", "\xC3\xB2", "\xC3\xBB", "\xC3\xB9",
    "\xC3\xBF", "\xC3\x96", "\xC3\x9C", "\xC2\xA2", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xA7", "\xC6\x92",
    "\xC3\xA1", "\xC3\xAD", "\xC3\xB3", "\xC3\xBA", "\xC3\xB1", "\xC3\x91", "\xC2\xAA", "\xC2\xBA",
    "\xC2\xBF", "\xE2\x8C\x90", "\xC2\xAC", "\xC2\xBD", "\xC2\xBC", "\xC2\xA1", "\xC2\xAB", "\xC2\xBB",
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",
    "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97", "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90",
    "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",
    "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99", "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",
    "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",
    "\xCE\xB1", "\xC3\x9F", "\xCE\x93", "\xCF\x80", "\xCE\xA3", "\xCF\x83", "\xC2\xB5", "\xCF\x84",
    "\xCE\xA6", "\xCE\x98", "\xCE\xA9", "\xCE\xB4", "\xE2\x88\x9E", "\xCF\x86", "\xCE\xB5", "\xE2\x88\xA9",
    "\xE2\x89\xA1", "\xC2\xB1", "\xE2\x89\xA5", "\xE2\x89\xA4", "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7", "\xE2\x89\x88",
    "\xC2\xB0", "\xE2\x88\x99", "\xC2\xB7", "\xE2\x88\x9A", "\xE2\x81\xBF", "\xC2\xB2", "\xE2\x96\xA0", "\xC2\xA0",
};
// clang-format on

// The character of each glyph past ASCII, by character, for the way back.
struct GlyphIndex {
  // Sized for every byte value, but only the first `size` entries are filled: bytes 1 to 31 and
  // 127 to 255, 160 in all.
  std::array<std::pair<char32_t, unsigned char>, 256> pairs{};
  size_t size = 0;

  GlyphIndex() {
    // Byte 0 is left out, as its glyph is the same blank that byte 32 stands for.
    for (int byte = 1; byte < 256; ++byte) {
      if (byte >= 32 && byte < 127) continue;
      std::string_view glyph = kGlyphs[byte];
      size_t at = 0;
      std::optional<char32_t> c = NextUtf8(glyph, &at);
      if (c) pairs[size++] = {*c, static_cast<unsigned char>(byte)};
    }
    // Only the filled part is sorted. The unused entries are zero and would otherwise move to the
    // front, pushing real ones out of the searched range.
    std::sort(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(size));
  }
};

struct FoldTable {
  unsigned char folded[256] = {};
  bool word[256] = {};
  constexpr FoldTable() {
    // Every byte starts as its own fold, so digits, signs and letters without a lower-case partner
    // in the page (Γ at 0xE2) stay unchanged.
    for (int byte = 0; byte < 256; ++byte) folded[byte] = static_cast<unsigned char>(byte);
    for (int byte = 'A'; byte <= 'Z'; ++byte) folded[byte] = static_cast<unsigned char>(byte + 32);
    // Upper case to lower case: Ç ç, Ü ü, É é, Ä ä, Å å, Æ æ, Ö ö, Ñ ñ, Σ σ, Φ φ.
    constexpr unsigned char kPairs[][2] = {{0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82}, {0x8E, 0x84},
                                           {0x8F, 0x86}, {0x92, 0x91}, {0x99, 0x94}, {0xA5, 0xA4},
                                           {0xE4, 0xE5}, {0xE8, 0xED}};
    for (const auto& pair : kPairs) folded[pair[0]] = pair[1];
    for (int byte = '0'; byte <= '9'; ++byte) word[byte] = true;
    for (int byte = 'A'; byte <= 'Z'; ++byte) word[byte] = word[byte + 32] = true;
    // The accented Latin letters, ƒ, and the Greek letters but ∞.
    for (int byte = 0x80; byte <= 0x9A; ++byte) word[byte] = true;
    word[0x9F] = true;
    for (int byte = 0xA0; byte <= 0xA5; ++byte) word[byte] = true;
    // 0xEC is ∞, the one sign within this run of letters.
    for (int byte = 0xE0; byte <= 0xEE; ++byte) word[byte] = byte != 0xEC;
  }
};
constexpr FoldTable kFold;

}  // namespace

std::string_view Cp437Glyph(unsigned char byte) { return kGlyphs[byte]; }

int Cp437ByteOf(char32_t c) {
  // ASCII is answered before the index, control characters included: U+001B gives 27, and so does
  // U+2190, the arrow drawn for that byte, through the index. U+0000 falls through and is not
  // found there.
  if (c >= 0x01 && c <= 0x7F) return static_cast<int>(c);
  static const GlyphIndex index;
  const auto* begin = index.pairs.data();
  const auto* end = begin + index.size;
  const auto* found = std::lower_bound(
      begin, end, c,
      [](const std::pair<char32_t, unsigned char>& p, char32_t v) { return p.first < v; });
  // The search stops at the first entry not below c, which may be another character: U+20AC lands
  // on U+2190, so without the equality test it would pass for byte 27.
  if (found == end || found->first != c) return -1;
  return found->second;
}

std::optional<char32_t> NextUtf8(std::string_view text, size_t* at) {
  // The caller must keep `*at` below the text's size; the lead byte is read without a check. The
  // position moves on by one byte at once, so each failing return below still makes progress and a
  // loop over bad text ends.
  size_t i = *at;
  auto byte = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  *at = i + 1;
  if (lead < 0x80) return lead;
  size_t length = 0;
  char32_t c = 0;
  // 0xC0 and 0xC1 are no lead bytes, since they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + length > text.size()) return std::nullopt;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return std::nullopt;
  *at = i + length;
  return c;
}

std::string DescribeCharacter(char32_t c) {
  char code[16];
  // At least four hex digits, more when needed; even eight fit the buffer with the prefix and the
  // terminator.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string text = code;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return text;
  // The character itself, in UTF-8.
  char utf8[4];
  size_t n = 0;
  // The reverse of NextUtf8: the size of the character picks one to four bytes, with the top bits
  // in the lead and six in each that follows. U+20AC becomes E2 82 AC.
  if (c < 0x80) {
    utf8[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    utf8[n++] = static_cast<char>(0xC0 | (c >> 6));
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    utf8[n++] = static_cast<char>(0xE0 | (c >> 12));
    utf8[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8[n++] = static_cast<char>(0xF0 | (c >> 18));
    utf8[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    utf8[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  text += " (";
  text.append(utf8, n);
  text += ')';
  return text;
}

unsigned char Cp437Fold(unsigned char byte) { return kFold.folded[byte]; }

bool IsCp437WordByte(unsigned char byte) { return kFold.word[byte]; }

void AppendCp437AsUtf8(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Printable ASCII is its own glyph, so it skips the table; the rest may grow to two or three
    // bytes each. Text already in `out` is kept.
    if (byte >= 32 && byte < 127) {
      out.push_back(c);
    } else {
      out.append(kGlyphs[byte]);
    }
  }
}

}  // namespace qfx
