/*
 * Checks how a one-line summary is drawn from the description text inside an archive. Each table
 * row supplies raw text and the exact summary expected; the test body packs the text into a ZIP in
 * a scratch directory, reads it back through the real disk and compares. Rows share no files, so
 * they can run in any order.
 */
#include "commands/diz_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/extract.h"
#include "platform/real_disk.h"
#include "support/archive_builder.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

struct DizCase {
  const char* label;
  std::string diz;      // FILE_ID.DIZ as an upload carries it
  std::string summary;  // the record's description scan takes from it
};

// Must stay in the namespace of DizCase, where GoogleTest finds it by argument lookup; failures
// then print the label instead of raw bytes.
void PrintTo(const DizCase& c, std::ostream* os) { *os << c.label; }

class DizSummaryTest : public ::testing::TestWithParam<DizCase> {};

// Through a real archive, as scan reads one.
TEST_P(DizSummaryTest, ScanTakesTheFirstLineOfWords) {
  const DizCase& c = GetParam();
  ScratchDir dir;
  archive::WriteBytes(dir / "UP.ZIP", archive::ZipWithDiz(c.diz));
  RealDisk disk;
  // Exact match: an empty summary means no line held words, as with a box of frame characters
  // alone.
  EXPECT_EQ(ReadArchiveDescriptions(disk, dir / "UP.ZIP").short_text, c.summary);
}

// A std::string, so that + can join it to the literals in the table.
const std::string kEsc = "\x1b";

// The length limit applies before trailing blanks go: 59 x's and a blank fill 60, "yz" is cut, and
// dropping the blank leaves 59. In ControlBytesGo the literal is split because D is a hex digit
// and would otherwise extend \x02. Labels become test names, so keep them unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, DizSummaryTest,
    ::testing::Values(
        DizCase{"Plain", "Doom v1.2 shareware\r\nby id Software\r\n", "Doom v1.2 shareware"},
        DizCase{"DoubleBox",
                "\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb\r\n"
                "\xba  DOOM  v1.2  \xba\r\n"
                "\xba  by id       \xba\r\n"
                "\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc\r\n",
                "DOOM v1.2"},
        DizCase{"SingleBoxTitleInTheBorder",
                "\xda\xc4\xc4 QEdit 3.0 \xc4\xc4\xbf\r\n\xb3 editor \xb3\r\n", "QEdit 3.0"},
        DizCase{"AsciiBox", "+----------------+\r\n| Telix 3.51     |\r\n+----------------+\r\n",
                "Telix 3.51"},
        DizCase{"BlocksAroundTheTitle", "\xb0\xb1\xb2\xdb SEA WOLF II \xdb\xb2\xb1\xb0\r\n",
                "SEA WOLF II"},
        DizCase{"AnsiColoured",
                kEsc + "[0;1;32m" + kEsc + "[40m\r\n" + kEsc + "[1;33m-=*" + kEsc +
                    "[0m Space Race " + kEsc + "[1;33m*=-" + kEsc + "[0m\r\n",
                "Space Race"},
        DizCase{"BlankFirstLines", "\r\n   \r\n\t\r\n   Late   start  here  \r\n",
                "Late start here"},
        DizCase{"StarsAndTildes", "*** ~~~ ***\r\n*** Best ZIP tool ***\r\n", "Best ZIP tool"},
        DizCase{"RunsTouchingWordsStay", "C++ compiler v2.0 ++\r\n", "C++ compiler v2.0"},
        DizCase{"RunsOnBothSidesOfAWordStay", "--=Doom=--\r\n", "--=Doom=--"},
        DizCase{"OtherPunctuationStays", "-=[ Doom ]=-\r\n", "[ Doom ]"},
        DizCase{"ControlBytesGo",
                "\x01\x02"
                "Do\x07om\x7f 2\r\n",
                "Doom 2"},
        DizCase{"TabsAreBlanks", "Doom\t\tII\r\n", "Doom II"},
        DizCase{"AccentedLettersAreWords", "\xcd\xcd \x8e\x84 \xcd\xcd\r\n", "\x8e\x84"},
        DizCase{"CutTo60", std::string(70, 'x') + "\r\n", std::string(60, 'x')},
        DizCase{"CutAtABlankLeavesNone", std::string(59, 'x') + " yz\r\n", std::string(59, 'x')},
        DizCase{"AllFrameGivesNothing",
                "\xc9\xcd\xcd\xbb\r\n\xba  \xba\r\n|----|\r\n\xc8\xcd\xcd\xbc\r\n", ""},
        DizCase{"AnsiDigitsAreNoWords", kEsc + "[1;31m" + kEsc + "[2J\r\n", ""}),
    [](const ::testing::TestParamInfo<DizCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qfx
