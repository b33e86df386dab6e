#include "store/name_index.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>

namespace qfx {

void PrintTo(const NameIndex::Key& key, std::ostream* os) {
  *os << std::hex << "{0x" << key.head << ", 0x" << key.tail << ", " << std::dec << key.length
      << "}";
}

namespace {

std::string NameOf(int n) { return "F" + std::to_string(n) + ".ZIP"; }

TEST(NameIndexTest, FindsTheFirstRecordOfEachName) {
  NameIndex index;
  EXPECT_EQ(index.Find("A.ZIP"), -1);
  // Enough names to grow the table several times; every third a repeat.
  const int kRecords = 5000;
  for (int n = 0; n < kRecords; ++n) index.AppendUpperCased(n % 3 == 2 ? NameOf(n - 1) : NameOf(n));
  ASSERT_EQ(index.size(), kRecords);
  for (int n = 0; n < kRecords; ++n) {
    SCOPED_TRACE(n);
    if (n % 3 == 2) {
      EXPECT_EQ(index.Find(NameOf(n)), -1);
      EXPECT_TRUE(index.Holds(n, NameOf(n - 1)));
    } else {
      EXPECT_EQ(index.Find(NameOf(n)), n);
      EXPECT_TRUE(index.Holds(n, NameOf(n)));
    }
  }
  EXPECT_FALSE(index.Holds(0, NameOf(1)));
  EXPECT_EQ(index.Find("F0.ZI"), -1);  // a prefix is another name
  EXPECT_EQ(index.Find("F0.ZIPX"), -1);
}

TEST(NameIndexTest, EmptyAndFullRoomNamesAndClearing) {
  NameIndex index;
  index.AppendUpperCased("");
  index.AppendUpperCased("TWELVECH.ZIP");
  index.AppendUpperCased("");
  EXPECT_EQ(index.Find(""), 0);
  EXPECT_EQ(index.Find("TWELVECH.ZIP"), 1);
  EXPECT_EQ(index.Find("TWELVECH.ZIPX"), -1);  // past the room: never a record's name
  EXPECT_TRUE(index.Holds(2, ""));
  index.Clear();
  EXPECT_EQ(index.size(), 0);
  EXPECT_EQ(index.Find(""), -1);
  index.AppendUpperCased("B.TXT");
  EXPECT_EQ(index.Find("B.TXT"), 0);
}

// Names as the records hold them: any case, bytes above 127, and a full
// room. The names looked for are upper case.
TEST(NameIndexTest, FindsNamesAddedInAnyCase) {
  const std::string kAdded[] = {"doom.zip", "Quake.Zip", "\x82t\xE9.txt", "twelvech.zip", "A"};
  const std::string kSought[] = {"DOOM.ZIP", "QUAKE.ZIP", "\x82T\xE9.TXT", "TWELVECH.ZIP", "A"};
  NameIndex index;
  for (const std::string& name : kAdded) index.AppendUpperCased(name);
  for (int32_t n = 0; n < 5; ++n) {
    EXPECT_EQ(index.Find(kSought[n]), n) << kSought[n];
    EXPECT_EQ(index.AppendUpperCased(kAdded[n]), n) << "added again: " << kAdded[n];
  }
  EXPECT_EQ(index.Find("doom.zip"), -1);
}

// A machine of the other byte order: a word loaded whole holds the bytes
// the other way round.
struct OtherOrderMachine {
  static constexpr std::endian kOrder =
      NativeMachine::kOrder == std::endian::little ? std::endian::big : std::endian::little;
  static uint64_t Load64(const uint8_t* src) {
    return __builtin_bswap64(NativeMachine::Load64(src));
  }
  static uint32_t Load32(const uint8_t* src) {
    return __builtin_bswap32(NativeMachine::Load32(src));
  }
};

// A key is the room's bytes as little-endian words, whichever the machine's
// byte order; a key loaded in the machine's own order would miss on one of
// them.
TEST(NameKeyTest, ARoomGivesItsLittleEndianWordsOnMachinesOfEitherOrder) {
  struct KeyCase {
    std::string room;  // 12 bytes
    size_t length;
    uint64_t head;
    uint64_t tail;
  };
  const KeyCase kCases[] = {
      {"ABCDEFGHIJKL", 12, 0x4847464544434241, 0x4C4B4A49},
      {std::string("A.ZIP\0\0\0\0\0\0\0", 12), 5, 0x00000050495A2E41, 0},
      {std::string("\x80\xFF\0\0\0\0\0\0\0\0\0\x01", 12), 2, 0xFF80, 0x01000000},
      {std::string(12, '\0'), 0, 0, 0},
  };
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.room.substr(0, c.length));
    ASSERT_EQ(c.room.size(), 12u);
    NameIndex::Key want{c.head, c.tail, c.length};
    EXPECT_EQ(NameIndex::KeyOfRoom(c.room.data(), c.length), want);
    EXPECT_EQ(NameIndex::KeyOfRoom<OtherOrderMachine>(c.room.data(), c.length), want);
  }
}

}  // namespace
}  // namespace qfx
