/*
 * Checks the lines Diagnostics writes for people to read. LineForPeople turns a message into
 * harmless glyphs, and Warning, Error and Note each put one such line, with its prefix, into the
 * sink.
 */
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include "support/string_sink.h"

namespace qfx {
namespace {

// UTF-8 is kept only if the whole text qualifies. One stray byte, such as 0x90 in a file name,
// makes the entire line CP437, so the two bytes of a valid ü elsewhere in it come out as two box
// glyphs. Control bytes become glyphs in both cases.
TEST(DiagnosticsTest, LinesAreShownAsTheConsoleShowsTheBoardsText) {
  struct Case {
    const char* label;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain ASCII", "GAMES: no directory file", "GAMES: no directory file"},
      {"an escape sequence", "\x1b[2Jname", "\u2190[2Jname"},
      {"line ends and a tab", "a\nb\rc\td", "a\u25D9b\u266Ac\u25CBd"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a b\u2302"},
      {"CP437 letters and boxes", "caf\x82 \xC9\xCD\xBB", "caf\u00E9 \u2554\u2550\u2557"},
      {"a Linux path in UTF-8", "/srv/B\u00FCcher/\u6587\t", "/srv/B\u00FCcher/\u6587\u25CB"},
      {"UTF-8 beside a CP437 letter", "/srv/B\u00FCcher/CAF\x90.ZIP",
       "/srv/B\u251C\u255Dcher/CAF\u00C9.ZIP"},
      // Valid UTF-8 that could steer a terminal is bytes like any other.
      {"a C1 control (CSI)",
       "\xC2\x9B"
       "2J",
       "\u252C\u00A22J"},
      {"a right-to-left override",
       "\xE2\x80\xAE"
       "piz.exe",
       "\u0393\u00C7\u00ABpiz.exe"},
      {"a line separator", "\xE2\x80\xA8", "\u0393\u00C7\u00BF"},
      {"an overlong slash", "\xC0\xAF", "\u2514\u00BB"},
      {"a character cut short", "ab\xC3", "ab\u251C"},
      {"a surrogate", "\xED\xA0\x80", "\u03C6\u00E1\u00C7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LineForPeople(c.text), c.shown);
  }
}

TEST(DiagnosticsTest, OneWarningIsOneLine) {
  StringSink sink;
  Diagnostics diagnostics(sink);
  diagnostics.Warning("two\r\nlines\x1b[2J");
  // Even a line end closing the message is shown as a glyph; the line's real end is added after
  // it.
  diagnostics.Error("failed\n");
  diagnostics.Note("noted");
  EXPECT_EQ(sink.text,
            "qfx: warning: two\u266A\u25D9lines\u2190[2J\n"
            "qfx: failed\u25D9\n"
            "qfx: noted\n");
  // Turning warnings off keeps their text from the sink, while the count still reads 2 afterwards.
  diagnostics.set_warnings(false);
  diagnostics.Warning("silenced");
  EXPECT_EQ(diagnostics.warning_count(), 2);
  EXPECT_EQ(sink.text.find("silenced"), std::string::npos);
}

}  // namespace
}  // namespace qfx
