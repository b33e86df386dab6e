/*
 * Checks how DosTextReader splits DOS text into lines, against tables written by hand and against
 * Reference, a second implementation of the same rules. The same texts reach the reader from
 * memory, in chunks and from disk files, because the place where a read happens to stop must not
 * change the lines. ReadAll drains a reader and checks that its end is final. The last tests make
 * the source fail or deliver too little, to tell an error and a short read from the end of the
 * text.
 */
#include "store/dos_text.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "support/board_builder.h"
#include "support/faulty_disk.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

using Lines = std::vector<std::string>;

// Collects lines until ReadLine returns false, then asks once more: that call must return false
// too and leave `line` empty, not holding the last line read.
Lines ReadAll(DosTextReader& reader) {
  Lines lines;
  std::string line;
  while (reader.ReadLine(&line)) lines.push_back(line);
  // Once at the end it stays there.
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_EQ(line, "");
  return lines;
}

Lines ReadText(std::string_view text) {
  DosTextReader reader(text);
  return ReadAll(reader);
}

// Hands out the text `chunk` bytes at a time.
ByteSource Chunked(std::string text, size_t chunk) {
  // The position lives in the closure, hence `mutable`. Once the text is used up the smallest of
  // the three limits is 0, and a count of 0 is how the source reports the end.
  return [text = std::move(text), chunk, pos = size_t{0}](char* buffer, size_t n) mutable -> long {
    size_t got = std::min({chunk, n, text.size() - pos});
    text.copy(buffer, got, pos);
    pos += got;
    return static_cast<long>(got);
  };
}

// The rules written out plainly, to compare against.
Lines Reference(const std::string& s) {
  Lines lines;
  size_t i = 0;
  // Byte 26 is Ctrl-Z. Testing for it before a line is begun means that "AB\r\x1a" gives just "AB"
  // with no empty line after it, while "AB\x1a" still gives its unfinished line.
  while (i < s.size() && s[i] != 26) {
    std::string line;
    while (i < s.size() && s[i] != 26 && s[i] != '\r') {
      // Bytes past the 255th are consumed but not kept, so the search for the line end goes on:
      // 300 x's and a CR make one line of 255, not a second one of 45.
      if (line.size() < 255) line.push_back(s[i]);
      ++i;
    }
    lines.push_back(line);
    if (i < s.size() && s[i] == '\r') {
      ++i;
      if (i < s.size() && s[i] == '\n') ++i;
    }
  }
  return lines;
}

TEST(DosTextReaderTest, LineRules) {
  const std::string long_line(300, 'x');
  struct Case {
    const char* name;
    // A std::string and not a C string, so that the NUL case can carry its length. The literals
    // with Ctrl-Z are split because \x takes every hex digit that follows, and "\x1aAB" would be
    // read as one escape.
    std::string text;
    Lines lines;
  } cases[] = {
      {"empty", "", {}},
      {"CR", "AB\rCD\r", {"AB", "CD"}},
      {"CR LF", "AB\r\nCD\r\n", {"AB", "CD"}},
      {"only one LF belongs to the line end", "AB\r\n\nCD\r\n", {"AB", "\nCD"}},
      {"lone LF is a character", "AB\nCD\n", {"AB\nCD\n"}},
      {"LF CR", "AB\n\rCD", {"AB\n", "CD"}},
      {"no final CR", "AB\r\nCD", {"AB", "CD"}},
      {"empty lines", "\r\n\r\nAB\r\r\n\r", {"", "", "AB", "", ""}},
      {"lone CR", "\r", {""}},
      {"lone LF", "\n", {"\n"}},
      {"Ctrl-Z at the start",
       "\x1a"
       "AB\r\n",
       {}},
      {"Ctrl-Z mid-line",
       "AB\x1a"
       "CD\r\nEF\r\n",
       {"AB"}},
      {"Ctrl-Z after a line end", "AB\r\n\x1a\r\nCD", {"AB"}},
      {"Ctrl-Z between CR and LF", "AB\r\x1a\n", {"AB"}},
      {"NUL is a character", std::string("A\0B\r", 4), {std::string("A\0B", 3)}},
      {"255 kept, rest dropped", long_line + "\r\nNEXT\r\n", {std::string(255, 'x'), "NEXT"}},
      {"255 exactly", std::string(255, 'y') + "\r", {std::string(255, 'y')}},
      {"cut line at the end", long_line, {std::string(255, 'x')}},
      {"Ctrl-Z in the dropped rest",
       std::string(260, 'z') + "\x1a"
                               "MORE\r",
       {std::string(255, 'z')}},
      {"high bytes", "\xe9\xff\r", {"\xe9\xff"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadText(c.text), c.lines);
    // Holding Reference to the same table is what lets the later tests take their expected lines
    // from it.
    EXPECT_EQ(Reference(c.text), c.lines);
    // A chunk of 1 puts CR and LF into separate reads, so the reader has to remember across a read
    // that an LF may still belong to the last line end.
    for (size_t chunk : {1, 2, 3}) {
      DosTextReader reader(Chunked(c.text, chunk));
      EXPECT_EQ(ReadAll(reader), c.lines) << "chunk " << chunk;
    }
  }
}

// The sysop's files edited on Linux: a lone line feed ends a line too, and
// nothing else of the rules changes.
TEST(DosTextReaderTest, LinuxLineEndsToo) {
  struct Case {
    const char* name;
    std::string text;
    Lines lines;
  } cases[] = {
      {"LF", "AB\nCD\n", {"AB", "CD"}},
      {"mixed", "AB\r\nCD\nEF\rGH", {"AB", "CD", "EF", "GH"}},
      {"CR LF is one end", "AB\r\n\nCD", {"AB", "", "CD"}},
      {"LF CR is two", "AB\n\rCD", {"AB", "", "CD"}},
      {"empty lines", "\n\nAB\n", {"", "", "AB"}},
      {"Ctrl-Z still ends",
       "AB\n\x1a"
       "CD\n",
       {"AB"}},
      {"255 kept", std::string(300, 'x') + "\nNEXT", {std::string(255, 'x'), "NEXT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t chunk : {1, 2, 3, 100}) {
      DosTextReader reader(Chunked(c.text, chunk), LineEnds::kLinuxToo);
      EXPECT_EQ(ReadAll(reader), c.lines) << "chunk " << chunk;
    }
    DosTextReader in_memory(c.text, LineEnds::kLinuxToo);
    EXPECT_EQ(ReadAll(in_memory), c.lines);
  }
}

TEST(DosTextReaderTest, AcrossTheBufferBoundary) {
  // The reader refills its buffer every 8,192 bytes; a line end, a cut line
  // and a Ctrl-Z must read the same on either side of that boundary.
  constexpr size_t kBuffer = 8192;
  // Six positions, 8189 to 8194. With 8191 the CR is the last byte of the first 8,192 and its LF
  // the first of the next; with 8192 the whole tail lies beyond the boundary.
  for (size_t at = kBuffer - 3; at <= kBuffer + 2; ++at) {
    SCOPED_TRACE(at);
    std::string filler;
    while (filler.size() + 61 <= at) filler += std::string(60, 'f') + "\r";
    // 134 filler lines of 61 bytes take 8,174, and 15 to 20 g's make up the rest. The tail of 400
    // h's continues that unfinished line, so its cut at 255 falls after the boundary.
    filler += std::string(at - filler.size(), 'g');
    for (const std::string& tail : {std::string("\r\nNEXT\r\n"), std::string("\r\n\nX"),
                                    std::string("\x1a"
                                                "X\r"),
                                    std::string(400, 'h') + "\rEND"}) {
      std::string text = filler + tail;
      EXPECT_EQ(ReadText(text), Reference(text));
    }
  }
}

TEST(DosTextReaderTest, MatchesTheRulesOnRandomTexts) {
  // The C++ standard fixes this generator's output for a given seed, so a failing round number can
  // be reproduced anywhere.
  std::mt19937 random(1994);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', 26, ' '};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    size_t size = random() % 20000;
    bool rare_ctrl_z = random() % 2;
    for (size_t i = 0; i < size; ++i) {
      char c = alphabet[random() % sizeof alphabet];
      // Ctrl-Z is one draw in eight and would end most texts within a few bytes. About half the
      // rounds keep only one in 500 of them, roughly one byte in 4,000, so that far more text is
      // read.
      if (c == 26 && rare_ctrl_z && random() % 500 != 0) c = 'c';
      if (random() % 4 != 0 && c != 26) c = 'x';  // long lines too
      text.push_back(c);
    }
    Lines expected = Reference(text);
    ASSERT_EQ(ReadText(text), expected) << "round " << round;
    DosTextReader reader(Chunked(text, 1 + random() % 9000));
    ASSERT_EQ(ReadAll(reader), expected) << "round " << round;
  }
}

// A negative count from the source means failure. The line already complete is still delivered;
// after that ReadLine returns false just as at the end of a text, and failed() tells the two
// apart.
TEST(DosTextReaderTest, FailedSource) {
  int calls = 0;
  DosTextReader reader([&calls](char* buffer, size_t) -> long {
    if (++calls == 1) {
      buffer[0] = 'A';
      buffer[1] = '\r';
      return 2;
    }
    return -1;
  });
  std::string line;
  EXPECT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ(line, "A");
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_TRUE(reader.failed());
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_EQ(calls, 2);  // not asked again after the failure
}

TEST(DosTextReaderTest, FromAFile) {
  ScratchDir dir;
  std::string text;
  // The 1,000 lines come to 9,890 bytes, more than one buffer of 8,192, so a single read can't
  // fetch the file.
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\r\n";
  board::WriteFile(dir / "FILES.BBS", text);
  RealDisk real;
  CheckedFile file(real, dir / "FILES.BBS", OpenMode::kRead);
  DosTextReader reader(file);
  EXPECT_EQ(ReadAll(reader), Reference(text));
  file.Close();
}

TEST(DosTextReaderTest, FileReadFaults) {
  ScratchDir dir;
  // The end of the long line lies past the first 8,192 bytes, so the first ReadLine needs a second
  // read to finish. That is the read made to fail below.
  std::string text = std::string(9000, 'a') + "\r\nB\r\n";
  board::WriteFile(dir / "FILE_ID.DIZ", text);
  RealDisk real;
  {
    // A failed read ends the run.
    FaultyDisk disk(real);
    disk.FailNth(DiskOp::kRead, "FILE_ID.DIZ", 2);
    CheckedFile file(disk, dir / "FILE_ID.DIZ", OpenMode::kRead);
    DosTextReader reader(file);
    std::string line;
    try {
      // The very first ReadLine is expected to throw. Unlike a callback's negative count, a failed
      // file read arrives as a RunError and not as a false return.
      while (reader.ReadLine(&line)) {
      }
      FAIL() << "no run error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), 100);
      EXPECT_EQ(error.place(), "read " + dir / "FILE_ID.DIZ");
    }
  }
  {
    // A read that delivers less than asked is no end of the text: the
    // reader asks again from where it got to.
    FaultyDisk disk(real);
    disk.FailNth(DiskOp::kRead, "FILE_ID.DIZ", 1, Fault::Of(FaultKind::kShortRead));
    CheckedFile file(disk, dir / "FILE_ID.DIZ", OpenMode::kRead);
    DosTextReader reader(file);
    EXPECT_EQ(ReadAll(reader), Reference(text));
    // Without this the comparison would also pass if the short read had never happened.
    EXPECT_TRUE(disk.fired());
  }
}

}  // namespace
}  // namespace qfx
