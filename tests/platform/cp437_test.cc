/*
 * Checks the conversions between CP437 bytes and Unicode in both directions. Cp437Glyph and
 * AppendCp437AsUtf8 lead from bytes to UTF-8; NextUtf8 followed by Cp437ByteOf leads back, and the
 * round trip ties the two together. Case folding and the word-byte test work on CP437 bytes
 * directly.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <optional>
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
      // Where char is signed, bytes from 0x80 up are negative and would count as below 32 without
      // this cast.
      unsigned char u = static_cast<unsigned char>(c);
      EXPECT_FALSE(u < 32 || u == 127) << "byte " << b;
    }
  }
}

// Every byte's glyph leads back to it, and a control character typed as
// itself is its own byte; what CP437 lacks has none.
TEST(Cp437Test, CharactersBackToBytes) {
  // Starts at 1 because byte 0 is shown as a blank, the glyph of 0x20, and so cannot be led back
  // to.
  for (int b = 1; b < 256; ++b) {
    std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(b));
    size_t at = 0;
    std::optional<char32_t> c = NextUtf8(glyph, &at);
    ASSERT_TRUE(c) << "byte " << b;
    EXPECT_EQ(at, glyph.size());
    EXPECT_EQ(Cp437ByteOf(*c), b) << "byte " << b;
  }
  // Bytes 1 to 31 and 127 are thus reached from two characters: U+263A and U+0001 both give 1.
  for (char32_t c = 1; c < 0x80; ++c) EXPECT_EQ(Cp437ByteOf(c), static_cast<int>(c));
  for (char32_t c : {0x0000u, 0x20ACu, 0x00C0u, 0x2014u, 0x1F600u}) EXPECT_EQ(Cp437ByteOf(c), -1);
}

TEST(Cp437Test, Utf8IsDecodedOnlyWhenWellFormed) {
  // A malformed sequence yields no character but still moves one byte, so a caller's loop goes on.
  // In the Latin-1 case the t after 0xE9 is not swallowed.
  struct Case {
    std::string text;
    std::optional<char32_t> first;
    size_t length;  // how far the first step moves
  } cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA4", U'\u00E4', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC0\xAF", std::nullopt, 1},          // overlong
      {"\xE0\x80\xAF", std::nullopt, 1},      // overlong
      {"\xED\xA0\x80", std::nullopt, 1},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt, 1},  // past U+10FFFF
      {"\xE2\x82", std::nullopt, 1},          // cut short
      {"\xE9t\xE9", std::nullopt, 1},         // Latin-1
      {"\x80", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    size_t at = 0;
    EXPECT_EQ(NextUtf8(c.text, &at), c.first) << c.text;
    EXPECT_EQ(at, c.length) << c.text;
  }
  EXPECT_EQ(DescribeCharacter(0x20AC), "U+20AC (\xE2\x82\xAC)");
  // A control character is described by its number alone, without the character itself.
  EXPECT_EQ(DescribeCharacter(0x1B), "U+001B");
}

// Folding goes to the small letter, 0x8E to 0x84 for instance, and leaves small letters as they
// are.
TEST(Cp437Test, FoldingAndWords) {
  std::string upper = "AZ\x80\x9A\x90\x8E\x8F\x92\x99\xA5\xE4\xE8";
  std::string lower = "az\x87\x81\x82\x84\x86\x91\x94\xA4\xE5\xED";
  for (size_t i = 0; i < upper.size(); ++i) {
    EXPECT_EQ(Cp437Fold(static_cast<unsigned char>(upper[i])),
              static_cast<unsigned char>(lower[i]));
    EXPECT_EQ(Cp437Fold(static_cast<unsigned char>(lower[i])),
              static_cast<unsigned char>(lower[i]));
  }
  for (int byte : {0x2E, 0x20, 0x2D, 0x5F, 0xC9, 0x9B, 0xEC})  // . blank - _ ╔ ¢ ∞
    EXPECT_FALSE(IsCp437WordByte(static_cast<unsigned char>(byte))) << byte;
  for (int byte : {0x61, 0x5A, 0x30, 0x84, 0xE1, 0xA4})  // a Z 0 ä ß ñ
    EXPECT_TRUE(IsCp437WordByte(static_cast<unsigned char>(byte))) << byte;
}

}  // namespace
}  // namespace qfx
