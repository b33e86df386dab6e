/*
 * Tests the matching behind a record search, from the byte scan up to whole records. A pattern
 * with wildcards is tried against names, and a plain one is looked for as whole words in text,
 * both without regard to case. RecordSearch then needs each pattern to match somewhere in the
 * record, and asks for the long description through a callback only when the other fields leave a
 * pattern unmatched.
 */
#include "store/record_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/byte_scan.h"
#include "support/board_builder.h"

namespace qfx {
namespace {

TEST(RecordSearchTest, DosWildcardsOnNames) {
  // The dot follows DOS custom: "*.*" and "README.*" match README, which has no extension.
  // Otherwise the whole name must match, so "DOOM12" does not match DOOM12.ZIP, and "?" needs a
  // character to stand for.
  struct Case {
    std::string pattern;
    std::string name;
    bool matches;
  } cases[] = {
      {"DOOM12.ZIP", "DOOM12.ZIP", true},
      {"doom12.zip", "DOOM12.ZIP", true},
      {"DOOM12", "DOOM12.ZIP", false},
      {"DOOM*", "DOOM12.ZIP", true},
      {"*.ZIP", "DOOM12.ZIP", true},
      {"*.ZIP", "DOOM12.ARJ", false},
      {"D??M12.*", "DOOM12.ZIP", true},
      {"D?M12.*", "DOOM12.ZIP", false},
      {"*.*", "DOOM12.ZIP", true},
      {"*.*", "README", true},
      {"README.*", "README", true},
      {"READ*.*", "README", true},
      {"*", "README", true},
      {"*12*", "DOOM12.ZIP", true},
      {"*Z", "DOOM12.ZIP", false},
      {"?", "", false},
      {"\x84*", "\x8E\x42.ZIP", true},
      {"*.Z?P", "A.ZIP", true},
      {"A*B*C", "AXBYBZC", true},
  };
  // The ä of the pattern folds with the Ä of the name.
  for (const Case& c : cases)
    EXPECT_EQ(MatchesDosWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(RecordSearchTest, EitherByteFoundWhereverItIs) {
  std::string text(40, '.');
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  EXPECT_EQ(FindEitherByte(bytes, 0, text.size(), 'a', 'A'), text.size());
  // The positions lie at the edges of 16-byte blocks and at the last byte of 40, where a scan that
  // works in blocks would go wrong.
  for (size_t at : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 39u}) {
    std::string with = text;
    // Even positions get the first byte sought and odd ones the second, so both are exercised.
    with[at] = at % 2 == 0 ? 'a' : 'A';
    const unsigned char* p = reinterpret_cast<const unsigned char*>(with.data());
    EXPECT_EQ(FindEitherByte(p, 0, with.size(), 'a', 'A'), at);
    EXPECT_EQ(FindEitherByte(p, at, with.size(), 'a', 'A'), at);
    // Starting just after the match finds nothing, and that is reported as the end. For position
    // 39 the range is empty.
    EXPECT_EQ(FindEitherByte(p, at + 1, with.size(), 'a', 'A'), with.size());
    EXPECT_EQ(FindEitherByte(p, 0, at, 'a', 'A'), at);  // not looked at past the end
  }
}

TEST(RecordSearchTest, WordsInText) {
  // A neighbouring character matters only where the pattern's own end is part of a word. "1.2"
  // fails in "v1.2" because v joins the 1, while "C++" is found in "C++x" because its last
  // character is no word character. An empty pattern finds nothing.
  struct Case {
    std::string pattern;
    std::string text;
    bool found;
  } cases[] = {
      {"doom", "Doom shareware", true},
      {"DOOM", "the doom.", true},
      {"doom", "Doomsday", false},
      {"doom", "predoom", false},
      {"doom", "pre-doom", true},
      {"v1.2", "Doom v1.2 here", true},
      {"1.2", "Doom v1.2 here", false},  // "v" is part of the word
      {"C++", "C++ compiler", true},
      {"C++", "a C++x", true},  // no word ends in "+"
      {"shareware version", "Doom shareware version 1.2", true},
      {"k\x84se", "K\x8ESE from the Alps", true},  // käse, KÄSE
      {"k\x84se", "KASE", false},
      {"levels", "Nine\rlevels\r", true},
      {"nine", "Nine\rlevels\r", true},
      {"", "anything", false},
      {"longer than the text", "short", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SearchPattern(c.pattern).InText(c.text), c.found) << c.pattern << " in " << c.text;
}

// Every pattern must find the record somewhere; the long description is
// read only for what the rest left unmatched.
TEST(RecordSearchTest, EveryPatternFindsTheRecordSomewhere) {
  FileEntry entry = board::MakeEntry("DOOM12.ZIP", 100, "Doom shareware");
  // An offset that is not negative, with a length above zero, marks the long description as
  // present; the text itself comes from the callback below.
  entry.verbose_offset = 0;
  entry.verbose_length = 20;
  EntryView view = ViewOf(entry);
  struct Case {
    std::vector<std::string> patterns;
    bool matches;
    bool long_read;
  } cases[] = {
      {{"doom*"}, true, false},         {{"shareware", "*.zip"}, true, false},
      {{"levels"}, true, true},         {{"doom", "levels"}, true, true},
      {{"doom", "quake"}, false, true}, {{"*.arj"}, false, true},
  };
  // The read flag shows the cost of each search. "doom" matches the name and leaves "quake" open,
  // so the long text is read before the answer is no.
  for (const Case& c : cases) {
    std::vector<SearchPattern> patterns;
    for (const std::string& p : c.patterns) patterns.emplace_back(p);
    RecordSearch search(std::move(patterns));
    bool read = false;
    bool matches = search.Matches(view, [&read] {
      read = true;
      return std::string_view("Nine levels\rof it\r");
    });
    EXPECT_EQ(matches, c.matches) << c.patterns[0];
    EXPECT_EQ(read, c.long_read) << c.patterns[0];
  }
  // A record with no long description never has one read.
  entry.verbose_offset = -1;
  // The view is taken again after the offset changes, and the callback fails the test if it is
  // called at all.
  RecordSearch search({SearchPattern("levels")});
  EXPECT_FALSE(search.Matches(ViewOf(entry), []() -> std::string_view {
    ADD_FAILURE() << "read a text that is not there";
    return {};
  }));
}

}  // namespace
}  // namespace qfx
