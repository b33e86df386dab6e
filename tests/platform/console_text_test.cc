// The console shown the Linux way: CP437 as UTF-8 glyphs, line ends as LF,
// and only the console's own line ends; every other byte stays text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/console.h"
#include "platform/run_error.h"
#include "present/entry_display.h"
#include "store/verbose_store.h"
#include "support/string_sink.h"

namespace qfx {
namespace {

std::string Shown(ConsoleText mode, const std::function<void(Console&)>& write) {
  StringSink sink;
  Console console(sink);
  console.set_text(mode);
  write(console);
  console.Flush();
  return sink.text;
}

TEST(ConsoleTextTest, Utf8ShowsGlyphsAndEndsLinesWithLf) {
  struct Case {
    std::string text;  // written, then a line end
    std::string dos;
    std::string utf8;
  } cases[] = {
      {"plain", "plain\r\n", "plain\n"},
      {"\xC9\xCD\xBB", "\xC9\xCD\xBB\r\n", "\u2554\u2550\u2557\n"},
      // Control bytes of the text are glyphs, never control: ESC, BEL, and
      // a CR or LF byte inside a description are text, not line ends.
      {"\x1B[2J\x07", "\x1B[2J\x07\r\n", "\u2190[2J\u2022\n"},
      {"one\rtwo\nthree\r\n", "one\rtwo\nthree\r\n\r\n", "one\u266Atwo\u25D9three\u266A\u25D9\n"},
      {std::string("\x00\x7F\xFF", 3), std::string("\x00\x7F\xFF\r\n", 5), " \u2302\u00A0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    auto write = [&c](Console& out) { out.Line(c.text); };
    EXPECT_EQ(Shown(ConsoleText::kDos, write), c.dos);
    EXPECT_EQ(Shown(ConsoleText::kUtf8, write), c.utf8);
  }
}

TEST(ConsoleTextTest, HostTextAndNumbersPassAsTheyAre) {
  auto write = [](Console& out) {
    out.WriteHost("caf\xC3\xA9\n");
    out.Number(-42, 5);
    out.Write('\x01');
    out.EndLine();
  };
  EXPECT_EQ(Shown(ConsoleText::kDos, write), "caf\xC3\xA9\n  -42\x01\r\n");
  EXPECT_EQ(Shown(ConsoleText::kUtf8, write), "caf\xC3\xA9\n  -42\u263A\n");
}

TEST(ConsoleTextTest, LongPiecesAreConvertedWhole) {
  std::string big(200000, '\xB0');
  std::string shown = Shown(ConsoleText::kUtf8, [&big](Console& out) { out.Write(big); });
  std::string expected;
  for (size_t i = 0; i < big.size(); ++i) expected += "\u2591";
  EXPECT_EQ(shown, expected);
}

// A record whose texts hold CR and LF bytes: the display writes its own
// line ends through the console, so the record's bytes stay text.
TEST(ConsoleTextTest, AnEntryShowsItsLineBytesAsGlyphs) {
  HostSettings settings;
  FileEntry entry;
  entry.name = "A\rB.ZIP";
  entry.description = "line\r\nbreak";
  entry.uploader_name = "Jo\nDoe";
  entry.flags.Add(Flag::kValidated);
  entry.verbose_offset = -1;
  auto show = [&](Console& out) {
    // Nothing is read from the store for a text of length 0.
    class NoDisk : public DiskInterface {
     public:
      std::optional<FoundFile> FindFile(const std::string&) override { return std::nullopt; }
      int Open(const std::string&, OpenMode, std::unique_ptr<File>*) override { return 2; }
      int Remove(const std::string&) override { return 0; }
      std::optional<std::string> NativePath(const std::string&) override { return std::nullopt; }
      int ListDirectory(const std::string&, std::vector<DirectoryEntry>*) override { return 3; }
    } disk;
    VerboseStore verbose(disk, settings);
    ShowEntry(entry, DisplaySwitches{true, false}, verbose, out);
  };
  std::string dos = Shown(ConsoleText::kDos, show);
  std::string utf8 = Shown(ConsoleText::kUtf8, show);
  EXPECT_NE(dos.find("    line\r\nbreak\r\n"), std::string::npos) << dos;
  EXPECT_NE(utf8.find("\nA\u266AB.ZIP "), std::string::npos) << utf8;
  EXPECT_NE(utf8.find(", Jo\u25D9Doe on "), std::string::npos) << utf8;
  EXPECT_NE(utf8.find("    line\u266A\u25D9break\n"), std::string::npos) << utf8;
  EXPECT_EQ(utf8.find('\r'), std::string::npos);
  // Four line ends of its own: before the entry and after each of its lines.
  EXPECT_EQ(std::count(utf8.begin(), utf8.end(), '\n'), 4);
}

// A sink that fails as a descriptor would, with its errno.
class FailingSink : public OutputSink {
 public:
  explicit FailingSink(int error) : error_(error) {}
  bool Write(const char*, size_t) override { return false; }
  int error() const override { return error_; }

 private:
  int error_;
};

TEST(ConsoleTextTest, AFailedWriteSaysWhyAndAGoneReaderNothing) {
  for (int error : {ENOSPC, EPIPE, 0}) {
    SCOPED_TRACE(error);
    FailingSink sink(error);
    Console console(sink);
    console.Write("x");
    try {
      console.Flush();
      ADD_FAILURE() << "no failure";
    } catch (const RunError& failure) {
      EXPECT_EQ(failure.code(), 101);
      EXPECT_EQ(failure.place(), "write standard output");
      EXPECT_EQ(failure.quiet(), error == EPIPE);
      if (error == ENOSPC) {
        EXPECT_EQ(failure.detail(), "write standard output: No space left on device");
      }
      if (error == 0) {
        EXPECT_EQ(failure.detail(), "write standard output: write failed");
      }
    }
  }
}

}  // namespace
}  // namespace qfx
