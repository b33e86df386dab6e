#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace qfx {
namespace {

// Every byte: only a to z change, and each to its capital.
TEST(AsciiTest, UpperFoldsOnlyTheLettersAToZ) {
  for (int i = 0; i < 256; ++i) {
    char c = static_cast<char>(i);
    char expected = (i >= 'a' && i <= 'z') ? static_cast<char>(i - 32) : c;
    EXPECT_EQ(AsciiUpper(c), expected) << i;
    EXPECT_EQ(IsAsciiLetter(c), (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z')) << i;
  }
  EXPECT_EQ(UpperCaseAscii("file_id.diz \x84\xe9"), "FILE_ID.DIZ \x84\xe9");
}

TEST(AsciiTest, EqualityIgnoresOnlyAsciiCase) {
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"Games.DIR", "GAMES.dir", true},
      {"GAMES", "GAME", false},
      {"@", "`", false},        // neighbours of the letters, 0x20 apart
      {"[", "{", false},        //
      {"\x84", "\x8e", false},  // CP437 small and capital a-umlaut stay apart
      {std::string("A\0B", 3), std::string("a\0b", 3), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace qfx
