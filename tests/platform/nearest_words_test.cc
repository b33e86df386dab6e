/*
 * Checks the spelling help offered for a mistyped word: the distance between two words, the choice
 * of the nearest candidates by that distance or by a shared beginning, and the sentence that
 * quotes them.
 */
#include "platform/nearest_words.h"

#include <gtest/gtest.h>

namespace qfx {
namespace {

// "ca" to "abc" is 3 because swapped letters are not edited again: swapping to "ac" and then
// putting b between them would otherwise cost 2. Both directions are asked, since the distance
// must not depend on the order.
TEST(NearestWordsTest, EditDistanceCountsSwapsAsOneAndIgnoresCase) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  } cases[] = {
      {"", "", 0},        {"list", "list", 0},      {"LIST", "list", 0},   {"lsit", "list", 1},
      {"lst", "list", 1}, {"lisst", "list", 1},     {"lint", "list", 1},   {"", "add", 3},
      {"ca", "abc", 3},   {"refesh", "refresh", 1}, {"GMAES", "GAMES", 1}, {"\x82", "\x90", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance);
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance);
  }
}

TEST(NearestWordsTest, OnlyTheNearestOfTheCloseOnes) {
  const std::vector<std::string> commands = {"add",   "list",  "refresh", "flag",  "scan",
                                             "areas", "check", "pack",    "export"};
  struct Case {
    const char* word;
    std::vector<std::string> nearest;
  } cases[] = {
      {"lsit", {"list"}}, {"LIST", {"list"}},       {"ad", {"add"}},
      {"ls", {}},  // two letters say too little
      {"x", {}},          {"refersh", {"refresh"}}, {"ref", {"refresh"}},  // the beginning of one
      {"fag", {"flag"}},  {"sack", {"pack"}},  // one edit from pack, two from scan and check
      {"listing", {}},    {"expot", {"export"}},    {"zzzzzz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(NearestWords(c.word, commands), c.nearest);
  }
  // Equals keep their order, duplicates count once, and `most` bounds them.
  EXPECT_EQ(NearestWords("GAME", {"GAMES", "GAMER", "GAMES", "NAME", "GAMMA"}, 2),
            (std::vector<std::string>{"GAMES", "GAMER"}));
  // "--out" is the beginning of "--output" and is offered it, though the words are three letters
  // apart; "--o" also begins it but gets nothing.
  EXPECT_EQ(NearestWords("--out", {"--format", "--output"}), std::vector<std::string>{"--output"});
  EXPECT_EQ(NearestWords("--o", {"--output"}), std::vector<std::string>{});
}

TEST(NearestWordsTest, QuotedChoicesReadAsASentence) {
  // The word "or" stands before the last choice alone, and commas part those ahead of it.
  EXPECT_EQ(QuotedChoices({}), "");
  EXPECT_EQ(QuotedChoices({"a"}), "'a'");
  EXPECT_EQ(QuotedChoices({"a", "b"}), "'a' or 'b'");
  EXPECT_EQ(QuotedChoices({"a", "b", "c"}), "'a', 'b' or 'c'");
}

}  // namespace
}  // namespace qfx
