/*
 * Feeds single configuration lines to ParseAddConfigLine and compares the area, switches, user
 * number and user name it reads with a table of expected values. The table drives one
 * parameterised test, so a new rule needs just a new row, named by its label. A separate test
 * parses two lines into the same AddConfigLine, because the table gives every line a fresh one.
 * The parser answers 0 for an accepted line and -1 for a rejected one.
 */
#include "commands/add_config.h"

#include <gtest/gtest.h>

#include <string>

namespace qfx {
namespace {

struct ConfigCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold letters,
  // digits or underscores alone, as GoogleTest requires.
  const char* label;
  std::string line;
  // When false, the row can stop here: the fields below keep their defaults and are not compared.
  bool accepted;
  // The values of an accepted line.
  std::string area_name = "";
  bool announce = false;
  bool free = false;
  bool unvalidated = false;
  int32_t user_number = 0;
  std::string user_name = "";
};

// GoogleTest finds this through the type's namespace and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.label; }

class ParseAddConfigLineTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ParseAddConfigLineTest, ReadsTheLine) {
  const ConfigCase& c = GetParam();
  AddConfigLine parsed;
  int result = ParseAddConfigLine(c.line, &parsed);
  if (!c.accepted) {
    // Nothing here pins down what parsed holds after a rejection.
    EXPECT_EQ(result, -1);
    return;
  }
  ASSERT_EQ(result, 0);
  EXPECT_EQ(parsed.area_name, c.area_name);
  EXPECT_EQ(parsed.announce, c.announce);
  EXPECT_EQ(parsed.free, c.free);
  EXPECT_EQ(parsed.unvalidated, c.unvalidated);
  EXPECT_EQ(parsed.user_number, c.user_number);
  EXPECT_EQ(parsed.user_name, c.user_name);
}

// The first 35 characters end with the two blanks after TUVWXYZ012: 10 + 2 + 9 + 2 + 10 + 2. The
// name cut from it must keep them and lose 3456789.
const std::string k40 = "ABCDEFGHIJ  KLMNOPQRS  TUVWXYZ012  3456789";  // 42 characters

// The rows pin the limits of the number: decimal runs up to 2147483647 and one more is rejected,
// while hexadecimal is read as 32 bits, so $FFFFFFFF is -1 and $100000000 is rejected. In the last
// row 30 letters and 5 blanks fill the 35 characters, so xyz is dropped and the blanks stay.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseAddConfigLineTest,
    ::testing::Values(
        ConfigCase{"PlainLine", "GAMES 7 Jane Doe", true, "GAMES", false, false, false, 7,
                   "Jane Doe"},
        ConfigCase{"EmptyLine", "", false},
        // The number must be followed by a space.
        ConfigCase{"NumberEndsTheLine", "GAMES /F 7", false},
        ConfigCase{"OneSpaceAfterNumber", "GAMES /F 7 ", true, "GAMES", false, true, false, 7, ""},
        ConfigCase{"SpacesOnlyAfterNumber", "GAMES 7    ", true, "GAMES", false, false, false, 7,
                   ""},
        ConfigCase{"LineEndsAfterSwitch", "GAMES /A", false},
        ConfigCase{"LineEndsAfterSwitchAndSpaces", "GAMES /A   ", false},
        ConfigCase{"LineEndsAfterSlash", "GAMES /", false},
        ConfigCase{"AreaAndSpacesOnly", "GAMES    ", false},
        ConfigCase{"AreaAndOneSpace", "GAMES ", false},
        ConfigCase{"AreaOnlyNoSpace", "GAMES", false},
        ConfigCase{"AllSwitches", "GAMES /A /F /U 3 Bob", true, "GAMES", true, true, true, 3,
                   "Bob"},
        ConfigCase{"SwitchesInLowerCase", "GAMES /a /f /u 3 Bob", true, "GAMES", true, true, true,
                   3, "Bob"},
        ConfigCase{"ManySpacesBetweenFields", "GAMES    /U    9    Jo", true, "GAMES", false, false,
                   true, 9, "Jo"},
        ConfigCase{"FreeWordCountsAsF", "GAMES /free 7 X", true, "GAMES", false, true, false, 7,
                   "X"},
        ConfigCase{"UnknownSwitchIgnored", "GAMES /x 7 X", true, "GAMES", false, false, false, 7,
                   "X"},
        ConfigCase{"SlashAloneSetsNothing", "GAMES / 7 X", true, "GAMES", false, false, false, 7,
                   "X"},
        // Only the character right after "/" counts; the rest of the token is skipped.
        ConfigCase{"RestOfTokenIgnored", "GAMES /a/f 5 X", true, "GAMES", true, false, false, 5,
                   "X"},
        ConfigCase{"SlashInUserNameIsText", "GAMES 1 /A", true, "GAMES", false, false, false, 1,
                   "/A"},
        ConfigCase{"LowerCaseAreaUpperCased", "games 1 x", true, "GAMES", false, false, false, 1,
                   "x"},
        ConfigCase{"OnlyLettersUpperCased", "g\xe9m_s1 1 x", true, "G\xe9M_S1", false, false, false,
                   1, "x"},
        ConfigCase{"AreaCutToEight", "verylongname 1 x", true, "VERYLONG", false, false, false, 1,
                   "x"},
        ConfigCase{"LeadingSpaceGivesEmptyArea", " 7 Sysop", true, "", false, false, false, 7,
                   "Sysop"},
        ConfigCase{"SlashFirstIsAnAreaName", "/A 7 X", true, "/A", false, false, false, 7, "X"},
        ConfigCase{"TabIsNoSeparator", "GAMES\t7 Joe ", false},
        ConfigCase{"HexNumber", "GAMES $1F X", true, "GAMES", false, false, false, 31, "X"},
        ConfigCase{"HexLowerCase", "GAMES $ff X", true, "GAMES", false, false, false, 255, "X"},
        ConfigCase{"HexTopBitIsNegative", "GAMES $FFFFFFFF X", true, "GAMES", false, false, false,
                   -1, "X"},
        ConfigCase{"HexBeyond32Bits", "GAMES $100000000 X", false},
        ConfigCase{"NegativeNumber", "GAMES -5 X", true, "GAMES", false, false, false, -5, "X"},
        ConfigCase{"PlusSign", "GAMES +12 X", true, "GAMES", false, false, false, 12, "X"},
        ConfigCase{"ZeroNumber", "GAMES 0 X", true, "GAMES", false, false, false, 0, "X"},
        ConfigCase{"LargestNumber", "GAMES 2147483647 X", true, "GAMES", false, false, false,
                   2147483647, "X"},
        ConfigCase{"NumberTooLarge", "GAMES 2147483648 X", false},
        ConfigCase{"SignAlone", "GAMES - X", false}, ConfigCase{"DollarAlone", "GAMES $ X", false},
        ConfigCase{"NumberWithLetters", "GAMES 12abc X", false},
        ConfigCase{"NameInsteadOfNumber", "GAMES Jane Doe", false},
        ConfigCase{"SpacesAfterNumberSkipped", "GAMES 7    John", true, "GAMES", false, false,
                   false, 7, "John"},
        ConfigCase{"InnerAndTrailingSpacesKept", "GAMES 7 John  Q  Public   ", true, "GAMES", false,
                   false, false, 7, "John  Q  Public   "},
        ConfigCase{"NameCutTo35", "GAMES 7 " + k40, true, "GAMES", false, false, false, 7,
                   k40.substr(0, 35)},
        ConfigCase{"NameCutTo35KeepsTrailingSpaces", "GAMES 7 " + std::string(30, 'n') + "     xyz",
                   true, "GAMES", false, false, false, 7, std::string(30, 'n') + "     "}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.label); });

// Parsing into a struct that already holds /A, /F and /U must clear all three when the second line
// has no switches. Without the reset, UTILS would be announced, free and unvalidated because GAMES
// was.
TEST(ParseAddConfigLineTest, AcceptedLineResetsTheSwitchesOfAnEarlierOne) {
  AddConfigLine parsed;
  ASSERT_EQ(ParseAddConfigLine("GAMES /A /F /U 1 X", &parsed), 0);
  ASSERT_EQ(ParseAddConfigLine("UTILS 2 Y", &parsed), 0);
  EXPECT_FALSE(parsed.announce);
  EXPECT_FALSE(parsed.free);
  EXPECT_FALSE(parsed.unvalidated);
  EXPECT_EQ(parsed.area_name, "UTILS");
}

}  // namespace
}  // namespace qfx
