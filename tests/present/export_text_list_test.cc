/*
 * Checks TextListExport, which writes the file areas as a plain text list with a header, a heading
 * per area, wrapped record lines and a footer of totals. ListOf runs one area of records through
 * the writer and returns the text, and RecordLines cuts out the record lines where only the
 * wrapping matters. The tests cover the UTF-8 form with LF line ends, the form in the board's
 * bytes with CRLF, and areas with nothing to list.
 */
#include "present/export_text_list.h"

#include <gtest/gtest.h>

#include "support/board_builder.h"
#include "support/export_fixtures.h"

namespace qfx {
namespace {

using testkit::CatalogueArea;
using testkit::StringExportSink;

ExportBoard ListBoard() {
  ExportBoard board;
  board.exported = CivilTime{{3, 22, 1994}, 12, 0, 0, 0};
  return board;
}

struct Listed {
  FileEntry entry;
  std::string long_text;
};

// The lines of one area of records, as the command gives them.
std::string ListOf(const std::vector<Listed>& records, TextListOptions options = {},
                   ExportBoard board = ListBoard()) {
  StringExportSink sink;
  TextListExport list(sink, board, options);
  // The heading shows the totals ahead of the records, so they must be known before BeginArea.
  // Only records shown to the public count here, yet File below is given all of them, which tests
  // that the writer leaves out the hidden ones itself.
  AreaFacts facts;
  for (const Listed& r : records) {
    if (!ShownToThePublic(ViewOf(r.entry))) continue;
    ++facts.files;
    facts.bytes += r.entry.size;
  }
  list.BeginArea(CatalogueArea(0, "GAMES", "Games \x1B[1mand\x1B[0m Amusements"), facts);
  for (const Listed& r : records) list.File(r.entry, r.long_text);
  list.EndArea();
  list.Finish();
  return sink.text;
}

// The record lines alone, between the area's rule and the blank line
// before the footer, each line ended by LF.
std::string RecordLines(const std::string& list) {
  // The 80 skips the rule's 79 dashes and its LF.
  size_t start = list.find(std::string(79, '-') + "\n") + 80;
  // Searched from the end, because a blank line in a long description also gives two LFs in a row.
  // The end + 1 below keeps the LF of the last record line. This works only on the UTF-8 form,
  // since CRLF line ends never put two LFs together.
  size_t end = list.rfind("\n\n");
  return list.substr(start, end + 1 - start);
}

FileEntry Entry(const std::string& name, int32_t size, const std::string& description) {
  FileEntry entry = board::MakeEntry(name, size, description);
  entry.added_day = DayFromDate(3, 22, 1994);
  return entry;
}

TEST(TextListTest, AHeaderAHeadingPerAreaAndAFooter) {
  TextListOptions options;
  options.utf8 = true;
  options.title = "The Dungeon \u2554BBS\u2557";
  FileEntry hidden = Entry("HIDDEN.ZIP", 5, "Not yet");
  // With no flags at all the record is not public, so it appears neither in the lines nor in the
  // totals: 2,109,342 + 7 = 2,109,349 bytes in 2 files.
  hidden.flags = FlagSet();
  FileEntry marked = Entry("BOTH.ZIP", 7, "Marked");
  marked.flags.Add(Flag::kFree);
  marked.flags.Add(Flag::kOffline);
  // This flag gets no mark in the list, unlike the two above.
  marked.flags.Add(Flag::kHatched);
  std::string list =
      ListOf({{Entry("DOOM12.ZIP", 2109342, "Doom"), ""}, {hidden, ""}, {marked, ""}}, options);
  EXPECT_EQ(list,
            "The Dungeon \u2554BBS\u2557\n"
            "All files, listed 03-22-1994\n"
            "\n"
            "GAMES - Games and Amusements\n"
            "2 files, 2,109,349 bytes\n" +
                std::string(79, '-') +
                "\n"
                "DOOM12.ZIP     2109342 03-22-1994 Doom\n"
                "BOTH.ZIP             7 03-22-1994 [free] [offline] Marked\n"
                "\n"
                "1 area, 2 files, 2,109,349 bytes.\n");

  // In the board's bytes, a title character CP437 lacks is a "?".
  options.utf8 = false;
  list = ListOf({}, options);
  // A find from the end limited to position 0 tests only whether the list starts with this text.
  EXPECT_EQ(list.rfind("The Dungeon \xC9"
                       "BBS\xBB\r\nAll files, listed 03-22-1994\r\n",
                       0),
            0u)
      << list;
  options.title = "\u263A";
  EXPECT_EQ(ListOf({}, options).rfind("?\r\n", 0), 0u);
}

TEST(TextListTest, LinesWrapAtSeventyNineColumns) {
  // Name and size take 22 columns, the date 10, and a blank follows each, so descriptions start
  // after 34 and have 79 - 34 = 45 columns. "Doom shareware version 1.2 with all nine" is 40 wide,
  // and " levels" would make it 47, so the line breaks there.
  std::string indent(34, ' ');
  TextListOptions utf8;
  utf8.utf8 = true;
  struct Case {
    const char* label;
    std::string description;
    std::string long_text;
    std::string lines;
  } cases[] = {
      {"fits", std::string(45, 'd'), "",
       "A.ZIP                1 03-22-1994 " + std::string(45, 'd') + "\n"},
      {"wraps at the last blank", "Doom shareware version 1.2 with all nine levels and the music",
       "",
       "A.ZIP                1 03-22-1994 Doom shareware version 1.2 with all nine\n" + indent +
           "levels and the music\n"},
      {"cut where no blank is", std::string(50, 'x'), "",
       "A.ZIP                1 03-22-1994 " + std::string(45, 'x') + "\n" + indent +
           std::string(5, 'x') + "\n"},
      {"long lines indented, blank ones empty, trailing blanks dropped", "D",
       "one   \r\r   art kept\r",
       "A.ZIP                1 03-22-1994 D\n" + indent + "one\n\n" + indent + "   art kept\n"},
      {"leading blanks are no place to wrap", "D", "      " + std::string(60, 'a') + "\r",
       "A.ZIP                1 03-22-1994 D\n" + indent + "      " + std::string(39, 'a') + "\n" +
           indent + std::string(21, 'a') + "\n"},
      {"escapes take no column", "D", "\x1B[1;34m\xC9" + std::string(43, '\xCD') + "\xBB\x1B[0m\r",
       "A.ZIP                1 03-22-1994 D\n" + indent + "\u2554" +
           [] {
             // Built in a loop because the string constructor repeats a single byte, while this
             // glyph takes three in UTF-8. With its two corners the line is exactly 45 columns
             // wide.
             std::string s;
             for (int i = 0; i < 43; ++i) s += "\u2550";
             return s;
           }() +
           "\u2557\n"},
      {"an empty description", "", "", "A.ZIP                1 03-22-1994\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordLines(ListOf({{Entry("A.ZIP", 1, c.description), c.long_text}}, utf8)), c.lines)
        << c.label;
  }
}

TEST(TextListTest, ANewFilesListLeavesOutAnAreaWithNone) {
  ExportBoard board = ListBoard();
  board.since = DayFromDate(3, 1, 1994);
  TextListOptions utf8;
  utf8.utf8 = true;
  EXPECT_EQ(ListOf({}, utf8, board),
            "File areas\nNew files since 03-01-1994, listed 03-22-1994\n\n"
            "0 areas, 0 files, 0 bytes.\n");
  StringExportSink sink;
  TextListExport list(sink, ListBoard(), utf8);
  // Here false stands in place of the totals and says the directory file was not found. Without a
  // since date the area is still listed and counted, and its empty title leaves out the dash after
  // the name.
  list.BeginArea(CatalogueArea(3, "GONE", ""), false);
  list.EndArea();
  list.Finish();
  EXPECT_EQ(sink.text,
            "File areas\nAll files, listed 03-22-1994\n\nGONE\n"
            "No directory file: no files\n" +
                std::string(79, '-') + "\n\n1 area, 0 files, 0 bytes.\n");
}

}  // namespace
}  // namespace qfx
