/*
 * Checks that arguments are split further at blanks and control characters, with empty pieces
 * dropped.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace qfx {
namespace {

TEST(SplitArgumentsTest, SplitsAtControlCharactersAndBlanks) {
  EXPECT_EQ(SplitArguments({"list", "GAMES UTILS"}),
            (std::vector<std::string>{"list", "GAMES", "UTILS"}));
  // The literals are broken up because a hex escape would take the "c" or "e" after it as another
  // digit.
  EXPECT_EQ(SplitArguments({"a\tb\x01"
                            "c",
                            "  ", "",
                            "d\x20\x20"
                            "e"}),
            (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // 0x21 is the first byte kept as text; 0x7F does not split either.
  EXPECT_EQ(SplitArguments({"\x21!", "\x7f"}), (std::vector<std::string>{"!!", "\x7f"}));
}

}  // namespace
}  // namespace qfx
