/*
 * Runs a table of upload lines through SplitUploadLine and checks the name and the description it
 * cuts out of each. The name is what stands before the first space, cut to 12 characters and put
 * in upper case; the description is taken by position, whatever the length of the name.
 */
#include "commands/import.h"

#include <gtest/gtest.h>

#include <string>

namespace qfx {
namespace {

struct SplitCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters GoogleTest accepts there.
  const char* label;
  std::string line;
  std::string name;
  std::string description;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside SplitCase;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.label; }

class SplitUploadLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitUploadLineTest, TakesNameAndDescriptionColumns) {
  const SplitCase& c = GetParam();
  UploadLine upload = SplitUploadLine(c.line);
  EXPECT_EQ(upload.name, c.name);
  EXPECT_EQ(upload.description, c.description);
}

// Seventy characters, ten more than a description keeps.
const std::string k70 = "0123456789abcdefghijABCDEFGHIJ0123456789abcdefghijABCDEFGHIJ0123456789";

// In the GAME123 case the name and its space fill 8 characters, so the text starts at index 8 and
// index 14 is already its seventh letter.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitUploadLineTest,
    ::testing::Values(
        SplitCase{"Columns", "DOOM12.ZIP    Doom shareware", "DOOM12.ZIP", "Doom shareware"},
        SplitCase{"NameUpperCased", "doom12.zip    Doom", "DOOM12.ZIP", "Doom"},
        SplitCase{"OnlyLettersUpperCased", "\xe9t~_1.zip     x", "\xe9T~_1.ZIP", "x"},
        SplitCase{"NoSpaceGivesEmptyName", "DOOM12.ZIP", "", ""},
        SplitCase{"NoSpaceLongLineStillHasDescription", "ABCDEFGHIJKLMNOPQRS", "", "OPQRS"},
        SplitCase{"LeadingSpaceGivesEmptyName", " DOOM12.ZIP   Doom", "", "Doom"},
        SplitCase{"NameEndsAtFirstSpace", "A B C", "A", ""},
        SplitCase{"TabIsPartOfTheName", "A.ZIP\tX Y", "A.ZIP\tX", ""},
        // The name is cut before anyone looks for the file.
        SplitCase{"NameCutTo12", "VERYLONGNAME.ZIP Desc", "VERYLONGNAME", "IP Desc"},
        SplitCase{"DescriptionCutTo60", "A.ZIP         " + k70, "A.ZIP", k70.substr(0, 60)},
        SplitCase{"LeadingSpacesOfDescriptionKept", "A.ZIP            Indented", "A.ZIP",
                  "   Indented"},
        SplitCase{"TrailingSpacesOfDescriptionKept", "A.ZIP         x  ", "A.ZIP", "x  "},
        // The description always begins at column 15.
        SplitCase{"SevenCharNameLosesSixOfTheText", "GAME123 Description text", "GAME123",
                  "ption text"},
        SplitCase{"FourteenCharsGiveEmptyDescription", "FOO.ZIP       ", "FOO.ZIP", ""},
        SplitCase{"ShortLineGivesEmptyDescription", "FOO.ZIP Short", "FOO.ZIP", ""},
        SplitCase{"FifteenCharsGiveOne", "FOO.ZIP       Z", "FOO.ZIP", "Z"}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qfx
