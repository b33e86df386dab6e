/*
 * Checks, table by table, how one line of an upload list is taken apart into file name and
 * description, and how lines that carry a description on are told from lines that name a file.
 * Each table row becomes a test of its own, named by its label. The functions under test take a
 * string and give back a value, so no board or disk is needed here.
 */
#include "commands/import.h"

#include <gtest/gtest.h>

#include <string>

namespace qfx {
namespace {

// The label becomes part of the test's name, so it must be unique in its table and made of letters
// and digits.
struct SplitCase {
  const char* label;
  std::string line;
  std::string name;
  std::string description;
};

// GoogleTest finds this overload by its argument and uses it to print the parameter, so a failure
// shows the label and not a dump of bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.label; }

class SplitUploadLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitUploadLineTest, TakesNameAndDescriptionColumns) {
  const SplitCase& c = GetParam();
  UploadLine upload = SplitUploadLine(c.line);
  EXPECT_EQ(upload.name, c.name);
  EXPECT_EQ(upload.description, c.description);
}

// Ten characters longer than a description may be, so that the cut at 60 can be seen.
const std::string k70 = "0123456789abcdefghijABCDEFGHIJ0123456789abcdefghijABCDEFGHIJ0123456789";

// The name ends at the first blank or tab and is cut to 12 characters. The description is taken
// from column 15 on, unless text starts earlier after the name. A tab counts as one character. In
// "VERYLONGNAME.ZIP Desc" the point and the Z fill columns 13 and 14, so the description is "IP
// Desc".
INSTANTIATE_TEST_SUITE_P(
    Table, SplitUploadLineTest,
    ::testing::Values(
        SplitCase{"Columns", "DOOM12.ZIP    Doom shareware", "DOOM12.ZIP", "Doom shareware"},
        SplitCase{"NameUpperCased", "doom12.zip    Doom", "DOOM12.ZIP", "Doom"},
        SplitCase{"OnlyLettersUpperCased", "\xe9t~_1.zip     x", "\xe9T~_1.ZIP", "x"},
        SplitCase{"NoSpaceGivesEmptyName", "DOOM12.ZIP", "", ""},
        SplitCase{"NoSpaceLongLineStillHasDescription", "ABCDEFGHIJKLMNOPQRS", "", "OPQRS"},
        SplitCase{"LeadingSpaceGivesEmptyName", " DOOM12.ZIP   Doom", "", "Doom"},
        SplitCase{"NameEndsAtFirstSpace", "A B C", "A", "B C"},
        SplitCase{"NameEndsAtATab", "A.ZIP\tX Y", "A.ZIP", "X Y"},
        SplitCase{"TabAfterAFullName", "SEAWOLF2.ARJ\tTab separated", "SEAWOLF2.ARJ",
                  "Tab separated"},
        SplitCase{"OneSpaceAfterAFullName", "TELIX351.ZIP Telix terminal", "TELIX351.ZIP",
                  "Telix terminal"},
        SplitCase{"TabsAndSpacesCountAlike", "A.ZIP\t \t x", "A.ZIP", "x"},
        // Text at column 15 or later: the columns rule, leading blanks kept.
        SplitCase{"TabThenSpacesToTheColumn", "FOO.ZIP\t      Desc", "FOO.ZIP", "Desc"},
        SplitCase{"TextPastTheColumnKeepsItsBlanks", "FOO.ZIP\t\t       Indented", "FOO.ZIP",
                  "  Indented"},
        // The name is cut before anyone looks for the file.
        SplitCase{"NameCutTo12", "VERYLONGNAME.ZIP Desc", "VERYLONGNAME", "IP Desc"},
        SplitCase{"DescriptionCutTo60", "A.ZIP         " + k70, "A.ZIP", k70.substr(0, 60)},
        SplitCase{"LeadingSpacesOfDescriptionKept", "A.ZIP            Indented", "A.ZIP",
                  "   Indented"},
        SplitCase{"TrailingSpacesOfDescriptionKept", "A.ZIP         x  ", "A.ZIP", "x  "},
        SplitCase{"SevenCharNameOneSpace", "GAME123 Description text", "GAME123",
                  "Description text"},
        SplitCase{"FourteenCharsGiveEmptyDescription", "FOO.ZIP       ", "FOO.ZIP", ""},
        SplitCase{"ShortLine", "FOO.ZIP Short", "FOO.ZIP", "Short"},
        SplitCase{"BlanksOnlyAfterTheName", "FOO.ZIP   ", "FOO.ZIP", ""},
        SplitCase{"FifteenCharsGiveOne", "FOO.ZIP       Z", "FOO.ZIP", "Z"}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.label); });

// For rows where continuation is false the text is not looked at and stays empty.
struct ContinuationCase {
  const char* label;
  std::string line;
  bool continuation;
  std::string text;
};

void PrintTo(const ContinuationCase& c, std::ostream* os) { *os << c.label; }

class ContinuationLineTest : public ::testing::TestWithParam<ContinuationCase> {};

TEST_P(ContinuationLineTest, TellsAndTakesTheText) {
  const ContinuationCase& c = GetParam();
  EXPECT_EQ(IsContinuationLine(c.line), c.continuation);
  // The text is asked for just when the line is a continuation, the order in which the two
  // functions are meant to be used.
  if (c.continuation) {
    EXPECT_EQ(ContinuationText(c.line), c.text);
  }
}

// A continuation starts with a blank or a tab. Its leading blanks go, then at most one bar or
// plus, then at most one blank after that: "  || art |" keeps "| art |". An empty line is no
// continuation, but a line of blanks is one with empty text.
INSTANTIATE_TEST_SUITE_P(
    Table, ContinuationLineTest,
    ::testing::Values(
        ContinuationCase{"Spaces", "              more text", true, "more text"},
        ContinuationCase{"Tab", "\tmore", true, "more"},
        ContinuationCase{"Bar", "                               | more", true, "more"},
        ContinuationCase{"BarWithoutBlank", "  |more", true, "more"},
        ContinuationCase{"Plus", "  + more", true, "more"},
        ContinuationCase{"OnlyOneBarTaken", "  || art |", true, "| art |"},
        ContinuationCase{"OnlyOneBlankAfterTheBar", "  |   indented", true, "  indented"},
        ContinuationCase{"BarAlone", "  |", true, ""},
        ContinuationCase{"BlanksAlone", "   ", true, ""},
        ContinuationCase{"OtherFrameStays", "  * starred", true, "* starred"},
        ContinuationCase{"NameLine", "FOO.ZIP  x", false, ""},
        ContinuationCase{"Empty", "", false, ""}),
    [](const ::testing::TestParamInfo<ContinuationCase>& info) {
      return std::string(info.param.label);
    });

}  // namespace
}  // namespace qfx
