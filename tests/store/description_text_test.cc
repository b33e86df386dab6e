/*
 * Checks the conversion of descriptions between UTF-8, as a user types them, and the CP437 bytes a
 * board stores. The short and the long form each have a converter that gives either the stored
 * text or nothing and a reason in why. For editing, both forms are joined into one UTF-8 file,
 * which is later parsed into two UTF-8 parts that go through the same converters.
 */
#include "store/description_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qfx {
namespace {

// The limit of 60 counts characters, not bytes: 59 x and two ä are 63 bytes of UTF-8 but 61
// characters. An empty description is a valid result, which is why a refusal is nullopt and not an
// empty string. A leading byte order mark is dropped.
TEST(DescriptionTextTest, ShortDescriptions) {
  struct Case {
    std::string utf8;
    std::optional<std::string> cp437;
    std::string why;  // where it is refused: what the reason holds
  } cases[] = {
      {"Doom shareware", "Doom shareware", ""},
      {"", "", ""},
      {"K\xC3\xA4se \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "K\x84se \xC9\xCD\xBB", ""},  // Käse ╔═╗
      {"\xEF\xBB\xBFWith a mark", "With a mark", ""},
      {"\xE2\x98\xBA smile", "\x01 smile", ""},  // ☺ is byte 1's glyph
      {std::string(60, 'x'), std::string(60, 'x'), ""},
      {std::string(61, 'x'), std::nullopt, "61 characters long; it holds at most 60"},
      {std::string(59, 'x') + "\xC3\xA4\xC3\xA4", std::nullopt, "61 characters"},
      {"Price 5 \xE2\x82\xAC", std::nullopt, "U+20AC (\xE2\x82\xAC) has no CP437 character"},
      {"tab\there", std::nullopt, "U+0009 is a control character"},
      {"two\nlines", std::nullopt, "U+000A is a control character"},
      {"caf\xE9", std::nullopt, "byte 0xE9 is not UTF-8"},
  };
  for (const Case& c : cases) {
    std::string why;
    std::optional<std::string> got = ShortDescriptionFromUtf8(c.utf8, &why);
    EXPECT_EQ(got, c.cp437) << c.utf8;
    if (!c.cp437) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

// Whichever way lines end in the input, each is stored with a single \r, and a last line without
// an end gets one. The length can be less than the bytes: "Last empty\r\r" is 12 bytes, but its
// length is 11, since the \r of the final empty line is not counted.
TEST(DescriptionTextTest, LongDescriptionsInTheStoredForm) {
  struct Case {
    std::string utf8;
    std::string bytes;  // as stored
    uint16_t length;
  } cases[] = {
      {"One\r\nTwo\r\n", "One\rTwo\r", 8},
      {"One\nTwo", "One\rTwo\r", 8},
      {"One\rTwo\r", "One\rTwo\r", 8},
      {"One\n\nThree\n", "One\r\rThree\r", 11},
      {"Last empty\n\n", "Last empty\r\r", 11},  // a final empty line lies outside
      {"", "", 0},
      {"Stops\x1Ahere", "Stops\r", 6},  // Ctrl-Z ends the text, as on DOS
      {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 box\n", "\xC9\xCD\xBB box\r", 8},
      {"\x1B[1mbold\x1B[0m\n", "\x1B[1mbold\x1B[0m\r", 13},  // escapes as typed
      {std::string(70, 'y') + "\n", std::string(60, 'y') + "\r", 61},
  };
  for (const Case& c : cases) {
    std::string why;
    std::optional<VerboseText> text = LongDescriptionFromUtf8(c.utf8, &why);
    ASSERT_TRUE(text) << c.utf8 << ": " << why;
    EXPECT_EQ(text->bytes, c.bytes) << c.utf8;
    EXPECT_EQ(text->length, c.length) << c.utf8;
  }
}

TEST(DescriptionTextTest, LongDescriptionsRefusedOrCut) {
  struct Case {
    std::string utf8;
    std::string why;
  } cases[] = {
      {"fine\nthen \xE2\x82\xAC\n", "line 2: U+20AC (\xE2\x82\xAC) has no CP437 character"},
      {"a\r\nb\r\nc \xE2\x99\xAA", "line 3: U+266A"},  // ♪ is the glyph of a carriage return
      {"\xE2\x97\x99", "line 1: U+25D9"},              // ◙, a line feed's
      {"go \xE2\x86\x92 there", "ends a line or the text"},  // →, Ctrl-Z's
      {"x\n\xFF", "line 2: byte 0xFF is not UTF-8"},
      {std::string("nul\0", 4), "line 1: U+0000 has no CP437 character"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(LongDescriptionFromUtf8(c.utf8, &why)) << c.utf8;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }

  // Each cut is told; a text of more than 65,535 bytes keeps the lines
  // that fit.
  std::vector<std::string> notes;
  std::string utf8 = "short\n" + std::string(61, 'z') + "\n";
  for (int i = 0; i < 1200; ++i) utf8 += std::string(59, 'w') + "\n";
  std::string why;
  std::optional<VerboseText> text = LongDescriptionFromUtf8(
      utf8, &why, [&notes](const std::string& note) { notes.push_back(note); });
  ASSERT_TRUE(text) << why;
  EXPECT_LE(text->bytes.size(), 65535u);
  EXPECT_EQ(text->bytes.size(), 6u + 61u + 60u * 1091u);
  // One note for the cut line and one for the end of the text, however many lines are dropped
  // after it.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], "line 2: cut to 60 characters, the most a line holds");
  EXPECT_EQ(notes[1],
            "the text ends after line 1093: a long description holds at most 65,535 bytes");
}

// What the editor is given comes back as it was, byte for byte, however
// the board's text looks.
TEST(DescriptionTextTest, TheEditorsTextAndBack) {
  // Holds what is easily lost on the way: box characters, an empty line in the middle and an
  // escape byte. The file shows 0x1B as ←, its CP437 glyph, which converts back to 0x1B.
  std::string long_text = "\xC9\xCD\xBB Art\r\r\x1B[1mbold\r";
  std::string file = EditableDescription("K\x84se \x01", long_text);
  EXPECT_EQ(file,
            "K\xC3\xA4se \xE2\x98\xBA\n\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 Art\n\n"
            "\xE2\x86\x90[1mbold\n");
  EditedDescription edited = ParseEditedDescription(file);
  EXPECT_FALSE(edited.emptied);
  std::string why;
  EXPECT_EQ(ShortDescriptionFromUtf8(edited.short_utf8, &why), "K\x84se \x01");
  std::optional<VerboseText> back = LongDescriptionFromUtf8(edited.long_utf8, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->bytes, long_text);

  // The first line is the short description, even when it is empty. A blank line after it is
  // skipped but not required, and blank lines at the end are dropped. Only a file of nothing but
  // white space counts as emptied; a missing long part alone does not.
  struct Case {
    std::string file;
    bool emptied;
    std::string short_utf8;
    std::string long_utf8;
  } cases[] = {
      {"Short\n\nLong one\nLong two\n", false, "Short", "Long one\nLong two\n"},
      {"Short\r\n\r\nLong\r\n", false, "Short", "Long\n"},
      {"Short\nStraight below\n", false, "Short", "Straight below\n"},
      {"Short", false, "Short", ""},
      {"Short\n\n", false, "Short", ""},
      {"Short\n\nLong\n\n\n\n", false, "Short", "Long\n"},
      {"\n\nOnly long\n", false, "", "Only long\n"},
      {"", true, "", ""},
      {"  \n\t\n\n", true, "", ""},
  };
  for (const Case& c : cases) {
    EditedDescription parsed = ParseEditedDescription(c.file);
    EXPECT_EQ(parsed.emptied, c.emptied) << c.file;
    EXPECT_EQ(parsed.short_utf8, c.short_utf8) << c.file;
    EXPECT_EQ(parsed.long_utf8, c.long_utf8) << c.file;
  }
}

}  // namespace
}  // namespace qfx
