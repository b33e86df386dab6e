/*
 * Checks the conversion of CP437 bytes to UTF-8, first on sample strings and then on each of the
 * 256 byte values.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace qfx {
namespace {

TEST(Cp437Test, BytesBecomeTheirScreenGlyphs) {
  struct Case {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"Wolf3D v1.4", "Wolf3D v1.4"},
      {"\xC9\xCD\xBB", "╔═╗"},
      {"\x1B]0;title\x07", "←]0;title•"},
      {std::string("\0\x01\x7F\xFF", 4), " ☺⌂\xC2\xA0"},
      {"\xE1\xE9\xFB", "ßΘ√"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCp437AsUtf8(out, c.bytes);
    EXPECT_EQ(out, c.utf8) << c.bytes;
  }
}

TEST(Cp437Test, NoControlByteSurvives) {
  for (int b = 0; b < 256; ++b) {
    std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(b));
    ASSERT_FALSE(glyph.empty());
    for (char c : glyph) {
      unsigned char u = static_cast<unsigned char>(c);
      // Glyphs beyond ASCII consist of UTF-8 bytes from 0x80 up, so testing byte by byte cannot
      // mistake a part of one for a control character.
      EXPECT_FALSE(u < 32 || u == 127) << "byte " << b;
    }
  }
}

}  // namespace
}  // namespace qfx
