#include "store/name_index.h"

#include <gtest/gtest.h>

#include <string>

namespace qfx {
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

}  // namespace
}  // namespace qfx
