#include "store/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace qfx {
namespace {

std::vector<uint8_t> Field(uint8_t length, const std::string& chars, size_t total) {
  std::vector<uint8_t> field(total, 0xEE);
  field[0] = length;
  for (size_t i = 0; i < chars.size(); ++i) field[1 + i] = static_cast<uint8_t>(chars[i]);
  return field;
}

TEST(DecodeTextTest, TakesTheLengthByteUpToTheRoom) {
  struct Case {
    uint8_t length;
    std::string stored;  // the room's bytes after the length byte
    size_t room;
    std::string text;
  } cases[] = {
      {0, "ABCDEFGHIJKL", 12, ""},
      {3, "ABCDEFGHIJKL", 12, "ABC"},
      {12, "ABCDEFGHIJKL", 12, "ABCDEFGHIJKL"},
      {13, "ABCDEFGHIJKL", 12, "ABCDEFGHIJKL"},  // one above the room
      {255, "ABCDEFGHIJKL", 12, "ABCDEFGHIJKL"},
      {2, std::string("\0\r", 2), 4, std::string("\0\r", 2)},  // any byte is a character
  };
  for (const auto& c : cases) {
    // Bytes of a following field sit right after the room.
    std::vector<uint8_t> field = Field(c.length, c.stored + "NEXT", 1 + c.room + 4);
    EXPECT_EQ(DecodeText(field.data(), c.room), c.text) << int(c.length);
  }
}

TEST(EncodeTextTest, CutsAndPadsWithZeros) {
  struct Case {
    std::string text;
    size_t room;
    std::vector<uint8_t> bytes;  // length byte and room
  } cases[] = {
      {"", 3, {0, 0, 0, 0}},
      {"AB", 3, {2, 'A', 'B', 0}},
      {"ABC", 3, {3, 'A', 'B', 'C'}},
      {"ABCDE", 3, {3, 'A', 'B', 'C'}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> field(c.room + 2, 0xEE);
    EncodeText(field.data(), c.room, c.text);
    EXPECT_EQ(std::vector<uint8_t>(field.begin(), field.end() - 1), c.bytes) << c.text;
    EXPECT_EQ(field.back(), 0xEE) << "wrote past the field: " << c.text;
  }
  // A room of 255 holds a whole string.
  std::vector<uint8_t> big(257, 0xEE);
  EncodeText(big.data(), 255, std::string(300, 'x'));
  EXPECT_EQ(big[0], 255);
  EXPECT_EQ(big[255], 'x');
  EXPECT_EQ(big[256], 0xEE);
}

TEST(UpperCaseTest, ChangesOnlyAToZ) {
  EXPECT_EQ(UpperCase("abcxyz"), "ABCXYZ");
  EXPECT_EQ(UpperCase("MiXeD 123.zip"), "MIXED 123.ZIP");
  // Neighbours of the letters, accented Latin-1 and code page bytes stay.
  std::string others = "@[`{~\x7f\xe0\xe9\xff\x81\x84\x94";
  others.push_back('\0');
  EXPECT_EQ(UpperCase(others), others);
  EXPECT_EQ(UpperCase(""), "");
}

TEST(CutTest, TakesThePrefix) {
  EXPECT_EQ(Cut("VERYLONGNAME", 8), "VERYLONG");
  EXPECT_EQ(Cut("SHORT", 8), "SHORT");
  EXPECT_EQ(Cut("", 8), "");
}

}  // namespace
}  // namespace qfx
