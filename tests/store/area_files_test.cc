/*
 * Checks the functions that judge a file name, each by a table of names. Three of them give back a
 * reason when a name is refused and nullptr when it is taken; the fourth tells whether a name
 * belongs to the board's own files. The calls share no state, so the cases can stand in any order.
 */
#include "store/area_files.h"

#include <gtest/gtest.h>

#include <string>

namespace qfx {
namespace {

// The limit falls between 12 and 13 characters. Bytes from 0x80 up are letters here: read as
// signed char, \xE9 is negative, and a plain "below 0x20" test would refuse it as a control
// character.
TEST(AreaFilesTest, UsableNames) {
  struct Case {
    std::string name;
    bool usable;
  } cases[] = {
      {"WOLF3D.ZIP", true}, {"a.b", true},        {"123456789012", true},  {"1234567890123", false},
      {"TWO WORDS", false}, {"TAB\tNAME", false}, {"A:B", false},          {"BACK\\SLASH", false},
      {"", false},          {"DEL\x7F", false},   {"\xE9t\xE9.ZIP", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnusableNameReason(c.name) == nullptr, c.usable) << c.name;
  }
}

// Stricter than the test above: at most eight characters, then optionally one dot and one to three
// more. GAME.ZIPX has only nine characters, yet fails on its four-letter extension.
TEST(AreaFilesTest, ShortNames) {
  struct Case {
    std::string name;
    bool short_name;
  } cases[] = {
      {"WOLF3D.ZIP", true},
      {"a.b", true},
      {"README", true},
      {"12345678.123", true},
      {"\xE9T\xE9.ZIP", true},
      {"F-1_$~!.{}@", true},
      {"123456789.ZIP", false},
      {"GAME.ZIPX", false},
      {"A.B.C", false},
      {".ZIP", false},
      {"GAME.", false},
      {".", false},
      {"..", false},
      {"../X.ZIP", false},
      {"C:X.ZIP", false},
      {"A\\B.ZIP", false},
      {"TWO W.ZIP", false},
      {"W*.ZIP", false},
      {"W?.ZIP", false},
      {"A+B.ZIP", false},
      {"TAB\t.ZIP", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortNameReason(c.name) == nullptr, c.short_name) << c.name;
  }
}

// Here the wording counts, and with it the order of the checks: "..\\B.ZIP" holds both a separator
// and "..", and the separator must be the one named.
TEST(AreaFilesTest, RefusedNames) {
  struct Case {
    std::string name;
    const char* why;  // nullptr: taken
  } cases[] = {
      {"DOOM12.ZIP", nullptr},
      {"doom12.zip", nullptr},
      {"README", nullptr},
      {"\x8E\x94.TXT", nullptr},  // ÄÖ, CP437 letters
      {"", "empty name"},
      {"A/B.ZIP", "name holds a path separator"},
      {"..\\B.ZIP", "name holds a path separator"},
      {"C:B.ZIP", "name holds a path separator"},
      {"..", "name holds \"..\""},
      {".", "name holds \"..\""},
      {"A..B", "name holds \"..\""},
      {"TWO WORDS", "name holds a blank"},
      {"TAB\tNAME", "name holds a control character"},
      {"DOOM*.ZIP", "name holds a character DOS forbids in a name"},
      {"WHO?.ZIP", "name holds a character DOS forbids in a name"},
      {"A|B", "name holds a character DOS forbids in a name"},
      {"A<B>", "name holds a character DOS forbids in a name"},
      {"1234567890123", "name longer than 12 characters"},
  };
  for (const Case& c : cases) {
    const char* why = RefusedNameReason(c.name);
    if (c.why == nullptr) {
      EXPECT_EQ(why, nullptr) << c.name;
    } else {
      // Compares the text; EXPECT_EQ would compare two addresses.
      EXPECT_STREQ(why, c.why) << c.name;
    }
  }
}

TEST(AreaFilesTest, BoardFilesInAnyCase) {
  for (const char* name :
       {"FILES.BBS", "files.bbs", "File_Id.Diz", "desc.sdi", "GAMES.DIR", "x.dir", "verbose.dat",
        "QF.DAT", "fbases.dat", "QFX-ADD.CFG", "qfx-list.cfg", "QFX-ANNOUNCE.TXT"}) {
    EXPECT_TRUE(IsBoardFileName(name)) << name;
  }
  // Near misses: DIR has no dot before it, ADIR.ZIP has the letters in the wrong place, and
  // FILES.BB is one letter short.
  for (const char* name : {"WOLF3D.ZIP", "DIR", "FILES.BB", "QFX.CFG", "QF.DA", "ADIR.ZIP"}) {
    EXPECT_FALSE(IsBoardFileName(name)) << name;
  }
}

}  // namespace
}  // namespace qfx
