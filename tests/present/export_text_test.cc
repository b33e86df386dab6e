#include "present/export_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "present/export_html.h"
#include "present/export_json.h"
#include "present/list_text_sse2.h"
#include "present/plain_prefix_sse2.h"
#include "store/verbose_store.h"

namespace qfx {
namespace {

std::string Exported(std::string_view cp437) {
  std::string out;
  AppendExportText(out, cp437);
  return out;
}

std::string Linux(std::string_view bytes) {
  std::string out;
  AppendLinuxText(out, bytes);
  return out;
}

TEST(ExportTextTest, ConvertsCp437AndDropsEscapesAndControlBytes) {
  struct Case {
    std::string_view cp437;
    std::string_view utf8;
  } cases[] = {
      {"plain text", "plain text"},
      // Box drawing, a block and an accented letter.
      {"\xC9\xCD\xBB \xB0\xDB caf\x82", "\u2554\u2550\u2557 \u2591\u2588 caf\u00E9"},
      // 0x9B is a cent sign in CP437, never an 8-bit CSI.
      {"5\x9B", "5\u00A2"},
      {"\x1B[1;31mRed\x1B[0m text", "Red text"},
      {"\x1B[?25lhidden cursor", "hidden cursor"},
      // A window title (OSC) ended by BEL or by ST, and one never ended.
      {"a\x1B]0;title\x07z", "az"},
      {"a\x1B]2;title\x1B\\z", "az"},
      {"a\x1B]0;no end", "a"},
      {"a\x1BPdevice control\x1B\\z", "az"},
      // Two-byte and nF forms, an unended CSI, a lone ESC.
      {"a\x1B"
       "7b\x1B"
       "8c",
       "abc"},
      {"a\x1B(Bb", "ab"},
      {"a\x1B[12", "a"},
      {"a\x1B", "a"},
      {"a\x1B\x01z", "az"},
      // Other control bytes go (bell, backspace, CR, NUL, DEL); a tab is a blank.
      {std::string_view("a\x07\x08\r\0b\x7F"
                        "c",
                        8),
       "abc"},
      {"one\ttwo", "one two"},
      {"\xFF", "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Exported(c.cp437), c.utf8) << "for " << testing::PrintToString(std::string(c.cp437));
  }
}

TEST(ExportTextTest, LinuxTextBecomesValidUtf8) {
  EXPECT_EQ(Linux("/srv/bbs/caf\xC3\xA9/\xE2\x95\x94"), "/srv/bbs/caf\u00E9/\u2554");
  EXPECT_EQ(Linux("/srv/\x82/x"), "/srv/\uFFFD/x");        // a lone continuation byte
  EXPECT_EQ(Linux("\xC0\xAF"), "\uFFFD\uFFFD");            // an overlong "/"
  EXPECT_EQ(Linux("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");  // a surrogate
  EXPECT_EQ(Linux("\xF0\x9F\x98\x80!"), "\U0001F600!");
  EXPECT_EQ(Linux("a\x1B[0m\xC2\x9B"
                  "b\n"),
            "a[0mb");                            // controls, C1 included
  EXPECT_EQ(Linux("\xE2\x95"), "\uFFFD\uFFFD");  // cut short
}

TEST(ExportTextTest, DatesAreIsoOrNone) {
  std::string out;
  EXPECT_TRUE(AppendIsoDate(out, DayFromDate(3, 22, 1994)));
  EXPECT_EQ(out, "1994-03-22");
  out.clear();
  EXPECT_TRUE(AppendIsoDate(out, DayFromDate(1, 1, 1)));
  EXPECT_EQ(out, "0001-01-01");
  for (DayNumber none : {0, -1, -2147483647 - 1, 2147483647, DayFromDate(1, 1, 10000)}) {
    out.clear();
    EXPECT_FALSE(AppendIsoDate(out, none)) << none;
    EXPECT_EQ(out, "");
    EXPECT_FALSE(DayIsDate(none));
  }
  EXPECT_TRUE(DayIsDate(DayFromDate(12, 31, 2107)));
}

TEST(ExportTextTest, ParsesOnlyRealDates) {
  EXPECT_EQ(ParseIsoDate("1994-03-22"), DayFromDate(3, 22, 1994));
  EXPECT_EQ(ParseIsoDate("2024-02-29"), DayFromDate(2, 29, 2024));
  for (std::string_view bad :
       {"2023-02-29", "1994-13-01", "1994-00-10", "1994-04-31", "1994-3-22", "03-22-1994",
        "1994-03-22x", "", "0000-01-01", "1994/03/22", "199a-03-22", "+994-03-22"}) {
    EXPECT_FALSE(ParseIsoDate(bad).has_value()) << bad;
  }
}

TEST(ExportTextTest, TimesCarryTheirOffset) {
  struct Case {
    CivilTime time;
    std::string_view text;
  } cases[] = {
      {{{3, 22, 1994}, 0, 0, 0, 0}, "1994-03-22T00:00:00Z"},
      {{{12, 1, 2026}, 23, 5, 9, 60}, "2026-12-01T23:05:09+01:00"},
      {{{7, 4, 2026}, 8, 30, 0, -570}, "2026-07-04T08:30:00-09:30"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendIsoTime(out, c.time);
    EXPECT_EQ(out, c.text);
  }
}

TEST(ExportTextTest, GroupsDigitsInThrees) {
  struct Case {
    int64_t n;
    std::string_view text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {2109342, "2,109,342"},
               {-1234567, "-1,234,567"},
               {INT64_MIN, "-9,223,372,036,854,775,808"}};
  for (const Case& c : cases) {
    std::string out;
    AppendGroupedNumber(out, c.n);
    EXPECT_EQ(out, c.text);
  }
}

// A set of each size the scan is built for, and the formats' own.
constexpr TextEscape kQuoteAndAmpersand[] = {{'"', "&quot;"}, {'&', "\\&"}};
constexpr TextEscape kOne[] = {{'~', "-"}};
constexpr TextEscape kMost[] = {{'!', "1"}, {'#', "22"},     {'a', "333"},     {'z', "4444"},
                                {'%', "_"}, {'~', "666666"}, {'0', "7777777"}, {'^', "^^"}};
static_assert(EscapeSet::Valid(kQuoteAndAmpersand) && EscapeSet::Valid(kOne) &&
              EscapeSet::Valid(kMost));
// What a set cannot hold: a byte that is no printable ASCII, one escaped
// twice, an empty or an overlong text, too many escapes.
constexpr TextEscape kControl[] = {{'\t', " "}};
constexpr TextEscape kHigh[] = {{'\xDB', "#"}};
constexpr TextEscape kTwice[] = {{'&', "a"}, {'&', "b"}};
constexpr TextEscape kEmpty[] = {{'&', ""}};
constexpr TextEscape kLong[] = {{'&', "12345678"}};
constexpr TextEscape kNine[] = {{'a', "1"}, {'b', "1"}, {'c', "1"}, {'d', "1"}, {'e', "1"},
                                {'f', "1"}, {'g', "1"}, {'h', "1"}, {'i', "1"}};
static_assert(!EscapeSet::Valid(kControl) && !EscapeSet::Valid(kHigh) &&
              !EscapeSet::Valid(kTwice) && !EscapeSet::Valid(kEmpty) && !EscapeSet::Valid(kLong) &&
              !EscapeSet::Valid(kNine));

struct NamedSet {
  const char* name;
  const EscapeSet& set;
};

const std::vector<NamedSet>& Sets() {
  static const EscapeSet quote_and_ampersand(kQuoteAndAmpersand), one(kOne), most(kMost);
  static const std::vector<NamedSet> sets = {{"html", HtmlEscapes()},
                                             {"json", JsonEscapes()},
                                             {"quote and ampersand", quote_and_ampersand},
                                             {"one", one},
                                             {"most", most}};
  return sets;
}

// What the in-place writer must give: the plain conversion, then the
// set's escapes over its UTF-8.
std::string Reference(std::string_view cp437, const EscapeSet& set) {
  std::string plain, out;
  AppendExportText(plain, cp437);
  AppendEscaped(out, plain, set);
  return out;
}

std::string InPlace(std::string_view cp437, const EscapeSet& set) {
  std::string out(ExportRoom(cp437.size()), '\0');
  char* end = PutExportText(out.data(), cp437, set);
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

// Both scans against the codes they are made with: each stops at the
// first byte whose code is other than the byte itself, for every byte at
// every place of texts of every length around the sizes the fast scan
// reads at once. Each text lies in a block of its own size, so a scan
// that reads past its end fails under the address sanitizer.
TEST(ExportTextTest, ScansStopWhereTheCodesDoNotKeepTheByte) {
  for (const NamedSet& s : Sets()) {
    auto kept = [&](unsigned char c) {
      const ExportCode& code = s.set.Code(c);
      return code.length == 1 && static_cast<unsigned char>(code.bytes[0]) == c;
    };
    for (int byte = 0; byte < 256; ++byte) {
      unsigned char c = static_cast<unsigned char>(byte);
      ASSERT_EQ(s.set.Plain(c), kept(c)) << s.name << ": byte " << byte;
      if (byte >= 0x20 && byte < 0x7F) {
        std::string_view code(s.set.Code(c).bytes, s.set.Code(c).length);
        ASSERT_EQ(s.set.Escape(static_cast<char>(c)), kept(c) ? "" : code) << s.name << ": " << c;
      }
    }
    for (size_t length = 1; length <= 40; ++length) {
      std::unique_ptr<char[]> text(new char[length]);
      for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('A' + i % 26);
      std::string_view view(text.get(), length);
      for (int byte = 0; byte < 256; ++byte) {
        for (size_t at = 0; at < length; ++at) {
          char was = text[at];
          text[at] = static_cast<char>(byte);
          size_t expected = 0;
          while (expected < length && kept(static_cast<unsigned char>(view[expected]))) ++expected;
          ASSERT_EQ(PlainPrefixBytewise(view, s.set), expected)
              << s.name << ": byte " << byte << " at " << at << " of " << length;
          ASSERT_EQ(PlainPrefixSse2(view, s.set), expected)
              << s.name << ": byte " << byte << " at " << at << " of " << length;
          ASSERT_EQ(PlainPrefix(view, s.set), expected);
          text[at] = was;
        }
      }
    }
  }
}

// Each format escapes its UTF-8 texts (titles, links, paths) as it does
// its board texts.
TEST(ExportTextTest, FormatsEscapeUtf8AsTheyEscapeBoardText) {
  for (int byte = 0x20; byte < 0x7F; ++byte) {
    std::string one(1, static_cast<char>(byte));
    std::string html;
    AppendHtmlEscaped(html, one);
    EXPECT_EQ(html, InPlace(one, HtmlEscapes())) << one;
    std::string json;
    AppendEscaped(json, one, JsonEscapes());
    EXPECT_EQ(json, InPlace(one, JsonEscapes())) << one;
  }
  EXPECT_EQ(InPlace("<a href='x'>&\"", HtmlEscapes()), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;");
  EXPECT_EQ(InPlace("C:\\\"Q\"", JsonEscapes()), "C:\\\\\\\"Q\\\"");
}

TEST(ExportTextTest, InPlaceTextMatchesTheReferenceForEveryByteAnywhere) {
  // Each byte at each place of a text longer than two runs of sixteen, so
  // that it falls in a run copied whole, at its edges, and in the tail;
  // and of one as short as a name.
  for (const NamedSet& s : Sets()) {
    for (const std::string plain : {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmno", "ABCDEFGH.IJK"}) {
      for (int byte = 0; byte < 256; ++byte) {
        for (size_t at = 0; at < plain.size(); ++at) {
          std::string text = plain;
          text[at] = static_cast<char>(byte);
          ASSERT_EQ(InPlace(text, s.set), Reference(text, s.set))
              << s.name << ": byte " << byte << " at " << at;
        }
      }
    }
    for (std::string_view text :
         {std::string_view(""), std::string_view("abcdefg\x1B[1;31mRed\x1B[0m text over eight"),
          std::string_view("12345678\x1B]0;title never ended, past a run"),
          std::string_view("\"\"\"\"&&&&\xDB\xDB\xDB\xDB\t\t\t\t\x7F\x7F\x00\x00"),
          std::string_view("1234567\x1B")}) {
      EXPECT_EQ(InPlace(text, s.set), Reference(text, s.set)) << s.name << ": " << text;
    }
  }
}

// The long description's lines in one pass against the lines split
// first and each coded alone: where lines end, cut at 255, an escape
// sequence that would run past its line, the last line and its end.
TEST(ExportTextTest, LinesInOnePassMatchLineByLine) {
  const EscapeSet& set = Sets()[2].set;
  auto line_by_line = [&](std::string_view text, std::string_view between) {
    std::string out;
    bool first = true;
    ForEachVerboseLine(text, [&](std::string_view line) {
      if (!first) out.append(between);
      first = false;
      out += Reference(line, set);
    });
    return out;
  };
  auto one_pass = [&](std::string_view text, std::string_view between) {
    std::vector<char> out(ExportRoom(text.size()));
    char* end = PutExportLines(out.data(), text, set, between);
    return std::string(out.data(), end);
  };
  std::vector<std::string> texts = {"",
                                    "a",
                                    "\r",
                                    "ab",
                                    "a\r",
                                    "a\r\r",
                                    "\r\r\r",
                                    "\ra\r",
                                    "line\rlast",
                                    "sixteen bytes ok\rand a second line of some length\r",
                                    std::string(255, 'x') + "\rnext\r",
                                    std::string(256, 'y') + "\rnext\r",
                                    std::string(300, 'z') + "\x1B]0;osc\rstill\r",
                                    std::string(600, 'w') + "!",
                                    "osc \x1B]0;title\rnot in the title\r",
                                    "csi \x1B[1;\r31mred\r",
                                    "end \x1B",
                                    "quote\"&amp\xDB\t\x7F\rx\r"};
  // And many made of the bytes that matter, at every length up to a few lines.
  std::mt19937 random(1994);
  const char alphabet[] = "abcdefgh\r\r\x1B[]\x07\\\"&\xDB\t\x7F\x01";
  for (int i = 0; i < 3000; ++i) {
    std::string text(random() % 700, '\0');
    bool plain = random() % 2 == 0;  // mostly letters, with long runs
    for (char& c : text) {
      c = plain && random() % 8 != 0 ? 'p' : alphabet[random() % (sizeof alphabet - 1)];
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    for (std::string_view between : {std::string_view("\n"), std::string_view("\", \"")}) {
      ASSERT_EQ(one_pass(text, between), line_by_line(text, between)) << text;
    }
  }
}

TEST(ExportTextTest, InPlaceNumbersAndDatesMatchTheirAppendForms) {
  for (int64_t n :
       {int64_t{0}, int64_t{999}, int64_t{1000}, int64_t{-1234567}, INT64_MIN, INT64_MAX}) {
    std::string expected;
    AppendGroupedNumber(expected, n);
    char text[28];
    EXPECT_EQ(std::string(text, PutGroupedNumber(text, n)), expected);
  }
  // Remembered texts: each day twice, and days that share a slot.
  DayNumber day = DayFromDate(3, 22, 1994);
  for (DayNumber d :
       {day, day, day + 4096, day, 0, 0, 4096, -1, 2147483647, DayFromDate(1, 1, 1)}) {
    std::string expected;
    bool is_date = AppendIsoDate(expected, d);
    char text[10];
    char* end = PutIsoDate(text, d);
    ASSERT_EQ(end != nullptr, is_date) << d;
    if (end != nullptr) {
      EXPECT_EQ(std::string(text, end), expected) << d;
    }
  }
}

// A text list keeps the board's bytes: the same text as every export's,
// before its bytes past ASCII become their glyphs.
TEST(ExportTextTest, ListTextIsTheExportTextInTheBoardsBytes) {
  auto list = [](std::string_view cp437) {
    std::string kept(cp437.size(), '\0');
    kept.resize(static_cast<size_t>(PutListText(kept.data(), cp437) - kept.data()));
    return kept;
  };
  auto as_utf8 = [](std::string_view kept) {
    std::string out(3 * kept.size() + 1, '\0');
    out.resize(static_cast<size_t>(PutCp437AsUtf8(out.data(), kept) - out.data()));
    return out;
  };
  for (const std::string plain : {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmno", "ABCDEFGH.IJK"}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t at = 0; at < plain.size(); ++at) {
        std::string text = plain;
        text[at] = static_cast<char>(byte);
        std::string kept = list(text);
        ASSERT_EQ(as_utf8(kept), Exported(text)) << "byte " << byte << " at " << at;
        for (char c : kept) ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
      }
    }
  }
  for (std::string_view text :
       {std::string_view("\x1B[1;34m\xC9\xCD\xCD\xBB\x1B[0m\tart \x1B]0;t\x07!"),
        std::string_view("\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB a"),
        std::string_view("end \x1B"), std::string_view("")}) {
    EXPECT_EQ(as_utf8(list(text)), Exported(text)) << text;
  }
  EXPECT_EQ(list("\x1B[1;34m\xC9\xCD\xBB\x1B[0m\tok\x7F"), "\xC9\xCD\xBB ok");
}

// Both scans of a text list's kept bytes, at every place of texts around
// the sixteen the fast one reads at once, each in a block of its own size.
TEST(ExportTextTest, ListScansStopAtTheFirstControlByte) {
  for (size_t length = 1; length <= 40; ++length) {
    std::unique_ptr<char[]> text(new char[length]);
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i % 2 ? '\xDB' : 'A' + i % 26);
    std::string_view view(text.get(), length);
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t at = 0; at < length; ++at) {
        char was = text[at];
        text[at] = static_cast<char>(byte);
        size_t expected = byte >= 0x20 && byte != 0x7F ? length : at;
        ASSERT_EQ(KeptPrefixBytewise(view), expected) << byte << " at " << at << " of " << length;
        ASSERT_EQ(KeptPrefixSse2(view), expected) << byte << " at " << at << " of " << length;
        text[at] = was;
      }
    }
  }
}

TEST(ExportTextTest, Utf8BecomesTheCp437ThatShowsIt) {
  struct Case {
    std::string_view utf8, cp437;
  } cases[] = {
      {"The Dungeon", "The Dungeon"},
      {"Caf\u00E9 \u2554\u2550\u2557 \u00A0", "Caf\x82 \xC9\xCD\xBB \xFF"},
      // No byte of a control position, though CP437 drew one for it.
      {"\u263A smile", "? smile"},
      {"\U0001F600 \u0416", "? ?"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendUtf8AsCp437(out, c.utf8);
    EXPECT_EQ(out, c.cp437) << c.utf8;
  }
}

}  // namespace
}  // namespace qfx
