/*
 * Runs Console against sinks that record or refuse its transfers. Text, numbers and reserved room
 * gather in the console's buffer and reach the sink when the buffer overflows or Flush is called,
 * so the tests compare both the bytes and the number of transfers. A refused transfer raises a
 * RunError with code 101 once, from whichever call caused it, and the console then stays failed
 * and drops what follows. AppendNumber's padding is checked on its own.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string_view>

#include "platform/run_error.h"
#include "support/string_sink.h"

namespace qfx {
namespace {

// Records every transfer; fails from the transfer numbered `fail_from`.
class RecordingSink : public OutputSink {
 public:
  // With the default no transfer in these tests is refused; 1 refuses the first, 2 lets one
  // through.
  explicit RecordingSink(int fail_from = INT_MAX) : fail_from_(fail_from) {}
  bool Write(const char* data, size_t n) override {
    // Counted before the refusal, so a refused transfer shows in calls while its bytes stay out of
    // text.
    ++calls;
    if (calls >= fail_from_) return false;
    text.append(data, n);
    return true;
  }
  std::string text;
  int calls = 0;

 private:
  int fail_from_;
};

TEST(ConsoleTest, BufferedBytesEqualUnbufferedOnes) {
  // The fixed seed gives the same sequence of writes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  RecordingSink sink;
  Console console(sink);
  std::string expected;
  size_t seen = 0;
  for (int i = 0; i < 20000; ++i) {
    switch (random() % 6) {
      case 0: {
        std::string text(random() % 100, static_cast<char>(random()));
        console.Write(text);
        expected += text;
        break;
      }
      case 1: {
        char c = static_cast<char>(random());
        console.Write(c);
        expected += c;
        break;
      }
      case 2:
        console.Line("line");
        expected += "line\r\n";
        break;
      case 3:
        console.EndLine();
        expected += "\r\n";
        break;
      case 4: {
        // The cast makes about half the values negative. With the sign a value takes up to 11
        // characters and the width runs from 0 to 13, so both padded and overlong numbers occur.
        int64_t value = static_cast<int32_t>(random());
        int width = static_cast<int>(random() % 14);
        console.Number(value, width);
        std::string digits = std::to_string(value);
        if (digits.size() < static_cast<size_t>(width))
          expected.append(static_cast<size_t>(width) - digits.size(), ' ');
        expected += digits;
        break;
      }
      case 5: {
        // Formatted in place: only what is committed goes out.
        size_t room = 1 + random() % 2000;
        // Anything from nothing to the whole room may be committed.
        size_t used = random() % (room + 1);
        char* at = console.Reserve(room);
        std::string text(used, static_cast<char>('a' + random() % 26));
        std::copy(text.begin(), text.end(), at);
        // A mark just past the committed part: if Commit sent one byte too many, the comparison
        // with expected would fail.
        if (used < room) at[used] = '!';
        console.Commit(used);
        expected += text;
        break;
      }
    }
    // In order, never ahead: what came since the last look is what was written.
    ASSERT_LE(sink.text.size(), expected.size());
    // Only the bytes that arrived since the last round are compared, which spares rescanning the
    // whole text 20,000 times. The size check before it keeps seen within expected, since substr
    // throws when it starts past the end.
    ASSERT_EQ(std::string_view(sink.text).substr(seen),
              std::string_view(expected).substr(seen, sink.text.size() - seen));
    seen = sink.text.size();
  }
  // A single write larger than the buffer comes through whole too.
  std::string big(200000, 'b');
  console.Write(big);
  expected += big;
  console.Flush();
  EXPECT_EQ(sink.text, expected);
  EXPECT_GT(sink.calls, 1);
  EXPECT_FALSE(console.failed());
  console.Flush();  // nothing pending: no transfer
  int calls = sink.calls;
  console.Flush();
  EXPECT_EQ(sink.calls, calls);
}

TEST(ConsoleTest, AFailedSinkEndsTheRunOnceAndDropsLaterWrites) {
  RecordingSink sink(1);
  Console console(sink);
  console.Line("first");
  EXPECT_EQ(sink.calls, 0);  // still buffered
  try {
    console.Flush();
    FAIL() << "no run error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 101);
    EXPECT_EQ(error.place(), "write standard output");
  }
  EXPECT_TRUE(console.failed());
  // Reporting the error goes through the same console, so writing after the failure must not throw
  // again.
  console.Line("Runtime error 101 at write standard output.");
  console.Write(std::string(100000, 'x'));  // past the buffer: no new transfer
  console.Flush();
  EXPECT_EQ(sink.calls, 1);
  EXPECT_EQ(sink.text, "");
}

TEST(ConsoleTest, AFullBufferThatFailsEndsTheRunFromTheWrite) {
  RecordingSink sink(2);
  Console console(sink);
  // The text outgrows the buffer, so it is transferred inside Write, without a Flush.
  console.Write(std::string(70000, 'a'));  // the first transfer succeeds
  EXPECT_EQ(sink.calls, 1);
  // Stays 0 if Write throws nothing, and the check below then fails.
  int code = 0;
  try {
    console.Write(std::string(70000, 'b'));
  } catch (const RunError& error) {
    code = error.code();
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(sink.text, std::string(70000, 'a'));
}

TEST(AppendNumberTest, RightAlignedNeverCut) {
  struct Case {
    int64_t value;
    int width;
    const char* text;
  } cases[] = {
      {0, 0, "0"},
      {-5, 0, "-5"},
      {-5, 5, "   -5"},
      {12345, 3, "12345"},
      {12345, 5, "12345"},
      {12345, 6, " 12345"},
      {7, -3, "7"},
      {INT32_MIN, 12, " -2147483648"},
      {INT64_MIN, 0, "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    // The leading x shows that the number is appended and the string's earlier content kept.
    std::string out = "x";
    AppendNumber(out, c.value, c.width);
    EXPECT_EQ(out, std::string("x") + c.text);
  }
}

TEST(StringSinkTest, CollectsEverything) {
  StringSink sink;
  Console console(sink);
  console.Write(std::string("a\0b", 3));
  console.Flush();
  EXPECT_EQ(sink.text, std::string("a\0b", 3));
}

}  // namespace
}  // namespace qfx
