/*
 * Pins the exact bytes that ShowEntry writes for one file record: a blank line, the line with
 * name, size, points, downloads and file date, the uploader line, then the description and the
 * verbose text when there are any. A FileEntry goes through ShowEntry and the Console into a
 * string, which Show empties first and returns. Tests start from one plain record, change a few
 * fields and compare the whole output, so spaces and line ends count. The record's own lines go
 * out before the verbose text is read, so a run error there leaves them written.
 */
#include "present/entry_display.h"

#include <gtest/gtest.h>

#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "support/board_builder.h"
#include "support/run_helpers.h"
#include "support/string_sink.h"

namespace qfx {
namespace {

// ShowEntry on a console caught in a string, VERBOSE.DAT in a temporary
// directory (absent unless a test writes it).
class ShowEntryTest : public ::testing::Test {
 protected:
  ShowEntryTest() : console_(sink_), verbose_(disk_, Settings()) {}

  // Called while verbose_ is being built, so it may use only members declared before verbose_,
  // such as dir_.
  HostSettings Settings() const {
    HostSettings settings;
    settings.data_path = dir_.path() + "/";
    return settings;
  }

  // Clearing the sink first lets one test call this several times and compare each output alone.
  // If ShowEntry throws, the flush and the return are skipped, so a test that wants the partial
  // output has to call ShowEntry itself.
  std::string Show(const FileEntry& entry, DisplaySwitches switches = {}) {
    sink_.text.clear();
    ShowEntry(entry, switches, verbose_, console_);
    console_.Flush();
    return sink_.text;
  }

  // A record with every field set to something plain.
  static FileEntry Plain() {
    FileEntry entry;
    entry.name = "PLAIN.ZIP";
    entry.flags = FlagSet(1);
    entry.description = "A plain file";
    entry.size = 12345;
    // An offset of -1 means there is no verbose text, so VERBOSE.DAT is not needed for this
    // record.
    entry.verbose_offset = -1;
    entry.points = 12;
    entry.downloads = 3;
    entry.end_day = DayFromDate(12, 31, 1999);
    entry.added_day = DayFromDate(3, 22, 1994);
    entry.uploader_number = 1;
    entry.uploader_name = "Sysop";
    entry.file_day = DayFromDate(3, 1, 1994);
    return entry;
  }

  // Declaration order matters: verbose_ is built from disk_ and a path in dir_, and console_ from
  // sink_, so these three must come first. Destruction runs in reverse, so they also outlive their
  // users.
  testkit::TempDir dir_;
  RealDisk disk_;
  StringSink sink_;
  Console console_;
  VerboseStore verbose_;
};

// The name is padded to 16 columns and the size right-aligned in the next 8, so 12345 ends at
// column 24. Points take 4 columns after two spaces, while downloads have no padding. Two spaces
// follow the date even when no flag words come after it.
TEST_F(ShowEntryTest, PlainRecordLayout) {
  EXPECT_EQ(Show(Plain()),
            "\r\n"
            "PLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"
            "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
            "    A plain file\r\n");
}

// Bit 0 decides whether the record is visible. With it clear, show_flags alone still prints
// nothing; show_unvalidated brings out the normal layout, and both together add a word for each of
// bits 1 to 5.
TEST_F(ShowEntryTest, UnvalidatedIsHiddenEntirelyUnlessAsked) {
  FileEntry entry = Plain();
  entry.flags = FlagSet(0x3E);  // every flag but Validated
  EXPECT_EQ(Show(entry), "");
  EXPECT_EQ(Show(entry, {.show_unvalidated = false, .show_flags = true}), "");
  EXPECT_EQ(Show(entry, {.show_unvalidated = true, .show_flags = false}),
            "\r\n"
            "PLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"
            "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
            "    A plain file\r\n");
  EXPECT_EQ(
      Show(entry, {.show_unvalidated = true, .show_flags = true}),
      "\r\n"
      "PLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  03-01-1994  Off Res Hat Pro Free \r\n"
      "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
      "    A plain file\r\n");
}

TEST_F(ShowEntryTest, HiddenEntryDoesNotReadItsVerboseText) {
  // Visibility has to be decided before the verbose text is touched. Offset 0 is a real position,
  // unlike -1, so a read here would raise the run error that MissingVerboseStoreEndsTheRunWithTwo
  // expects.
  FileEntry entry = Plain();
  entry.flags = FlagSet(0);
  entry.verbose_offset = 0;  // VERBOSE.DAT does not exist: reading would end the run
  entry.verbose_length = 10;
  EXPECT_EQ(Show(entry), "");
}

// Up to 16 characters the size ends at column 24 whatever the name is. The 17-character name
// pushes the rest of the line one column right instead of losing a character.
TEST_F(ShowEntryTest, NameIsPaddedToSixteenColumnsAndNeverCut) {
  struct Case {
    std::string name;
    std::string line1;
  } cases[] = {
      {"TWELVECH.ZIP", "TWELVECH.ZIP       12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"},
      {"", "                   12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"},
      {"A", "A                  12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"},
      {"FIFTEEN_CHARS.Z", "FIFTEEN_CHARS.Z    12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"},
      {"SIXTEEN_CHARS.ZI", "SIXTEEN_CHARS.ZI   12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"},
      {"SEVENTEEN_CHARS.Z", "SEVENTEEN_CHARS.Z   12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileEntry entry = Plain();
    entry.name = c.name;
    EXPECT_EQ(Show(entry), "\r\n" + c.line1 +
                               "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                               "    A plain file\r\n");
  }
}

TEST_F(ShowEntryTest, NumbersAreRightAlignedAndNeverCut) {
  // Sizes fill 8 columns and points 4, a minus sign included. 12345678 and 9999 just fit;
  // 123456789 and 12345 each widen the line by one. The lowest int32_t is written as a subtraction
  // because 2147483648 is too large for an int literal.
  struct Case {
    int32_t size;
    int32_t points;
    int32_t downloads;
    std::string line1;
  } cases[] = {
      {0, 0, 0, "PLAIN.ZIP              0 bytes     0 pts  0 dl'ed  03-01-1994  \r\n"},
      {12345678, 9999, 12, "PLAIN.ZIP       12345678 bytes  9999 pts  12 dl'ed  03-01-1994  \r\n"},
      {123456789, 12345, 1234567,
       "PLAIN.ZIP       123456789 bytes  12345 pts  1234567 dl'ed  03-01-1994  \r\n"},
      {2147483647, -1, -1,
       "PLAIN.ZIP       2147483647 bytes    -1 pts  -1 dl'ed  03-01-1994  \r\n"},
      {-5, -999, -3, "PLAIN.ZIP             -5 bytes  -999 pts  -3 dl'ed  03-01-1994  \r\n"},
      {-2147483647 - 1, -1000, 0,
       "PLAIN.ZIP       -2147483648 bytes  -1000 pts  0 dl'ed  03-01-1994  \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    FileEntry entry = Plain();
    entry.size = c.size;
    entry.points = c.points;
    entry.downloads = c.downloads;
    EXPECT_EQ(Show(entry), "\r\n" + c.line1 +
                               "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                               "    A plain file\r\n");
  }
}

TEST_F(ShowEntryTest, TextsLongerThanTheirRoomsComeOutWhole) {
  // A record never holds them, but an entry can: nothing is cut or lost.
  FileEntry entry = Plain();
  // The three spaces expected after the long name are the unused part of the size's 8 columns, not
  // name padding.
  entry.name = std::string(300, 'N');
  entry.uploader_name = std::string(700, 'U');
  entry.description = std::string(90, 'D');
  EXPECT_EQ(Show(entry, {.show_unvalidated = false, .show_flags = true}),
            "\r\n" + entry.name + "   12345 bytes    12 pts  3 dl'ed  03-01-1994  Val \r\n" +
                "    User #1, " + entry.uploader_name + " on 03-22-1994/12-31-1999\r\n" + "    " +
                entry.description + "\r\n");
}

// Words follow bit order from bit 0 up, each with its own trailing space: 0x13 has bits 0, 1 and
// 4, which gives "Val Off Pro ". Every case has bit 0 set, because otherwise ShowEntry would print
// nothing with show_unvalidated off.
TEST_F(ShowEntryTest, FlagWordsInElementOrderOnlyWithShowFlags) {
  struct Case {
    uint8_t bits;
    std::string words;
  } cases[] = {
      {0x09, "Val Hat "},
      {0x01, "Val "},
      {0x3F, "Val Off Res Hat Pro Free "},
      {0x21, "Val Free "},
      {0xC1, "Val "},  // bits 6 and 7 name no flag
      {0xFF, "Val Off Res Hat Pro Free "},
      {0x13, "Val Off Pro "},
  };
  for (const Case& c : cases) {
    // The cast makes the trace show a number; a uint8_t would be streamed as a character.
    SCOPED_TRACE(static_cast<int>(c.bits));
    FileEntry entry = Plain();
    entry.flags = FlagSet(c.bits);
    std::string tail =
        "\r\n"
        "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
        "    A plain file\r\n";
    EXPECT_EQ(
        Show(entry, {.show_unvalidated = false, .show_flags = true}),
        "\r\nPLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  03-01-1994  " + c.words + tail);
    EXPECT_EQ(Show(entry, {.show_unvalidated = false, .show_flags = false}),
              "\r\nPLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  03-01-1994  " + tail);
  }
}

// Calls FlagWords directly, since ShowEntry would hide these records by default: none of the
// values has bit 0 set.
TEST_F(ShowEntryTest, FlagWordsAlone) {
  EXPECT_EQ(FlagWords(FlagSet(0)), "");
  EXPECT_EQ(FlagWords(FlagSet(0x02)), "Off ");
  EXPECT_EQ(FlagWords(FlagSet(0x04)), "Res ");
  EXPECT_EQ(FlagWords(FlagSet(0x10)), "Pro ");
  EXPECT_EQ(FlagWords(FlagSet(0x20)), "Free ");
  EXPECT_EQ(FlagWords(FlagSet(0xC0)), "");
}

// Day 0 is not treated as a missing date; it is formatted like any other and comes out as
// 11-24-19-4713. An empty uploader name leaves the spaces on both its sides, hence the two spaces
// before "on".
TEST_F(ShowEntryTest, UploaderLine) {
  FileEntry entry = Plain();
  entry.uploader_name = "";
  entry.uploader_number = -42;
  entry.added_day = 0;
  entry.end_day = DayFromDate(2, 29, 2024);
  entry.file_day = 0;
  EXPECT_EQ(Show(entry),
            "\r\n"
            "PLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  11-24-19-4713  \r\n"
            "    User #-42,  on 11-24-19-4713/02-29-2024\r\n"
            "    A plain file\r\n");

  entry.uploader_name = std::string(35, 'U');
  entry.uploader_number = 2147483647;
  EXPECT_EQ(Show(entry),
            "\r\n"
            "PLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  11-24-19-4713  \r\n"
            "    User #2147483647, " +
                std::string(35, 'U') +
                " on 11-24-19-4713/02-29-2024\r\n"
                "    A plain file\r\n");
}

// An empty description drops its line altogether, with no bare indent left behind. The three lines
// are the blank one, the record line and the uploader line.
TEST_F(ShowEntryTest, NoDescriptionNoVerboseIsExactlyThreeLines) {
  FileEntry entry = Plain();
  entry.description = "";
  entry.verbose_offset = -1;
  entry.verbose_length = 500;  // ignored without an offset; VERBOSE.DAT is absent
  EXPECT_EQ(Show(entry),
            "\r\n"
            "PLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"
            "    User #1, Sysop on 03-22-1994/12-31-1999\r\n");
}

TEST_F(ShowEntryTest, DescriptionIsWrittenAsStored) {
  FileEntry entry = Plain();
  // The output line starts with six spaces: four of indent and the two stored ones. The trailing
  // pair is kept as well.
  entry.description = "  Leading and trailing  ";
  EXPECT_EQ(Show(entry),
            "\r\n"
            "PLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"
            "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
            "      Leading and trailing  \r\n");
}

TEST_F(ShowEntryTest, VerboseLinesFollowTheDescription) {
  // Another text first, so the offset matters.
  board::WriteFile(dir_ / "VERBOSE.DAT",
                   std::string("OTHER TEXT\r") + "First line\r\rThird line\r" + "NEXT\r");
  FileEntry entry = Plain();
  // "OTHER TEXT" and its CR take bytes 0 to 10, so the wanted text starts at 11. Its length is
  // 10+1+1+10+1 = 23, which stops just before "NEXT". Each CR ends a line: the double CR gives an
  // empty line that still gets its indent, and the last CR adds no further line.
  entry.verbose_offset = 11;
  entry.verbose_length = 23;
  EXPECT_EQ(Show(entry),
            "\r\n"
            "PLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"
            "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
            "    A plain file\r\n"
            "    First line\r\n"
            "    \r\n"
            "    Third line\r\n");

  entry.description = "";
  entry.verbose_length = 0;  // nothing read, no line
  EXPECT_EQ(Show(entry),
            "\r\n"
            "PLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"
            "    User #1, Sysop on 03-22-1994/12-31-1999\r\n");
}

TEST_F(ShowEntryTest, AGlyphConsoleShowsTheSameLinesInHostTerms) {
  // CP437 0x82 is e acute; a CR inside a text is text, shown as its glyph.
  board::WriteFile(dir_ / "VERBOSE.DAT", "Caf\x82 line\r\rLast\r");
  FileEntry entry = Plain();
  entry.name = "CAF\x82.ZIP";
  // The literal is split because "e" is a hex digit and would otherwise be read as part of the
  // \x82 escape.
  entry.uploader_name =
      "Ren\x82"
      "e";
  entry.description = "Two\rparts";
  entry.verbose_offset = 0;
  // The whole file: "Caf\x82 line" is 9 bytes, two CRs make 11, "Last" makes 15 and its CR 16.
  entry.verbose_length = 16;
  const std::string dos = Show(entry, {.show_unvalidated = false, .show_flags = true});
  EXPECT_EQ(dos,
            "\r\n"
            "CAF\x82.ZIP           12345 bytes    12 pts  3 dl'ed  03-01-1994  Val \r\n"
            "    User #1, Ren\x82"
            "e on 03-22-1994/12-31-1999\r\n"
            "    Two\rparts\r\n"
            "    Caf\x82 line\r\n"
            "    \r\n"
            "    Last\r\n");
  // Show has flushed, so no earlier output is pending when the mode changes. Line ends become a
  // bare LF and the CR in the description becomes a note glyph, while CRs in the verbose text
  // still split lines. Padding counts characters before translation: the name keeps its 11 spaces
  // although its accented letter takes two bytes in UTF-8.
  console_.set_text(ConsoleText::kUtf8);
  EXPECT_EQ(Show(entry, {.show_unvalidated = false, .show_flags = true}),
            "\n"
            "CAF\u00e9.ZIP           12345 bytes    12 pts  3 dl'ed  03-01-1994  Val \n"
            "    User #1, Ren\u00e9"
            "e on 03-22-1994/12-31-1999\n"
            "    Two\u266aparts\n"
            "    Caf\u00e9 line\n"
            "    \n"
            "    Last\n");
  console_.set_text(ConsoleText::kDos);
}

TEST_F(ShowEntryTest, VerboseTextPastTheStoreEndsTheRunAfterTheLinesWritten) {
  board::WriteFile(dir_ / "VERBOSE.DAT", "Short\r");
  FileEntry entry = Plain();
  entry.verbose_offset = 0;
  // "Short" and its CR are 6 bytes, so a length of 7 runs one byte past the end of the file.
  entry.verbose_length = 7;
  sink_.text.clear();
  try {
    // Called without Show, because the throw would skip Show's flush and lose the text; the test
    // flushes by hand after the catch.
    ShowEntry(entry, {}, verbose_, console_);
    FAIL() << "no run error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 100);
  }
  console_.Flush();
  EXPECT_EQ(sink_.text,
            "\r\n"
            "PLAIN.ZIP          12345 bytes    12 pts  3 dl'ed  03-01-1994  \r\n"
            "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
            "    A plain file\r\n");
}

// A store that cannot be found gives code 2, unlike the code 100 for a text that runs past the end
// of an existing one.
TEST_F(ShowEntryTest, MissingVerboseStoreEndsTheRunWithTwo) {
  FileEntry entry = Plain();
  entry.verbose_offset = 0;
  entry.verbose_length = 4;
  try {
    Show(entry);
    FAIL() << "no run error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 2);
  }
}

}  // namespace
}  // namespace qfx
