/*
 * Checks how SplitArguments turns the program's arguments into words: blanks and control
 * characters separate them, except inside a long option that carries its value.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace qfx {
namespace {

TEST(SplitArgumentsTest, SplitsAtControlCharactersAndBlanks) {
  EXPECT_EQ(SplitArguments({"list", "GAMES UTILS"}),
            (std::vector<std::string>{"list", "GAMES", "UTILS"}));
  // An argument that is empty or only blanks adds no word. The literals break off after \x01 and
  // \x20 because a hex escape would otherwise take in the letter c or e after it.
  EXPECT_EQ(SplitArguments({"a\tb\x01"
                            "c",
                            "  ", "",
                            "d\x20\x20"
                            "e"}),
            (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(SplitArguments({"\x21!", "\x7f"}), (std::vector<std::string>{"!!", "\x7f"}));
}

TEST(SplitArgumentsTest, ALongOptionWithItsValueIsOneWord) {
  EXPECT_EQ(SplitArguments({"export", "--title=The Dungeon BBS", "--output=/srv/my site", "A B"}),
            (std::vector<std::string>{"export", "--title=The Dungeon BBS", "--output=/srv/my site",
                                      "A", "B"}));
  // Without its value, or not a long option, it is split as DOS split it.
  EXPECT_EQ(SplitArguments({"--title The BBS", "-x=a b", "/nJane Doe"}),
            (std::vector<std::string>{"--title", "The", "BBS", "-x=a", "b", "/nJane", "Doe"}));
}

}  // namespace
}  // namespace qfx
