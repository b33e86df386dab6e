/*
 * Checks the progress line in two steps: first the text worked out from counts and elapsed time,
 * then when that text is drawn and cleared. The second part runs on a clock the tests move by hand
 * and a sink that keeps the terminal bytes, so each expectation is exact. Progress, warnings and
 * console output share one Diagnostics, which is how the line gets out of the way of the others.
 */
#include "platform/progress.h"

#include <gtest/gtest.h>

#include "support/string_sink.h"

namespace qfx {
namespace {

// The time left is what remains divided by the unrounded rate. For 1 of 4000 in 3 seconds the rate
// prints as 0/s, yet 3999 items at 3 seconds each are 11997 seconds, or 3:19:57. With nothing done
// there is no rate to go by, hence "?", and a total of 0 drops both the total and the time left.
TEST(ProgressLineTest, ShowsDoneTotalRateAndTimeLeft) {
  struct Case {
    int64_t done, total;
    ProgressUnit unit;
    int64_t elapsed_ms;
    const char* line;
  } cases[] = {
      {50, 200, ProgressUnit::kItems, 2000, "scan GAMES: 50/200, 25/s, 0:06 left"},
      {0, 10, ProgressUnit::kItems, 1500, "scan GAMES: 0/10, 0/s, ? left"},
      // A rate below one a second still gives a time left.
      {1, 4000, ProgressUnit::kItems, 3000, "scan GAMES: 1/4000, 0/s, 3:19:57 left"},
      {3, 0, ProgressUnit::kItems, 1000, "scan GAMES: 3, 3/s"},
      // More done than the total first said: the total.
      {12, 10, ProgressUnit::kItems, 1000, "scan GAMES: 10/10, 10/s, 0:00 left"},
      {512 * 1024, 2 * 1024 * 1024, ProgressUnit::kBytes, 1000,
       "scan GAMES: 512.0/2048.0 KiB, 512.0 KiB/s, 0:03 left"},
      {int64_t{300} << 20, int64_t{3000} << 20, ProgressUnit::kBytes, 10000,
       "scan GAMES: 300.0/3000.0 MiB, 30.0 MiB/s, 1:30 left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLine("scan GAMES", c.done, c.total, c.unit, c.elapsed_ms), c.line);
  }
}

class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() { diagnostics_.set_terminal(true); }
  // The clock reads now_ through the fixture at each call, so a test passes time by adding to now_
  // without waiting.
  MonotonicMillis Clock() {
    return [this] { return now_; };
  }

  // Must come before diagnostics_, which is built on it. The clock starts at 5000 and not 0, so
  // elapsed time has to be counted from when a Progress is made.
  StringSink err_;
  Diagnostics diagnostics_{err_};
  int64_t now_ = 5000;
};

TEST_F(ProgressTest, AppearsAfterASecondIsThrottledAndClearedAtTheEnd) {
  {
    Progress progress(diagnostics_, "pack", 10, ProgressUnit::kItems, Clock());
    // At 999 ms nothing is drawn yet, but the item is counted: one millisecond later the line says
    // 2/10, and 8 items at 2 a second leave 4 seconds.
    now_ += 999;
    progress.Add();
    EXPECT_EQ(err_.text, "");
    now_ += 1;
    progress.Add();
    EXPECT_EQ(err_.text, "\r\x1B[Kpack: 2/10, 2/s, 0:04 left");
    err_.text.clear();
    // One millisecond short of the interval draws nothing. The next draw goes from 2 to 4, so the
    // item held back was still counted.
    now_ += Progress::kEveryMs - 1;
    progress.Add();
    EXPECT_EQ(err_.text, "");
    now_ += 1;
    progress.Add();
    EXPECT_EQ(err_.text, "\r\x1B[Kpack: 4/10, 3/s, 0:02 left");
    err_.text.clear();
  }
  // Leaving the scope destroys the Progress, which wipes its line and writes nothing more.
  EXPECT_EQ(err_.text, "\r\x1B[K");
}

TEST_F(ProgressTest, NeverOnAPipeOrWhenQuietAndNothingToClear) {
  for (bool quiet : {false, true}) {
    StringSink err;
    Diagnostics diagnostics(err);
    diagnostics.set_terminal(quiet);  // a pipe, or a terminal with --quiet
    diagnostics.set_quiet(quiet);
    {
      Progress progress(diagnostics, "pack", 10, ProgressUnit::kItems, Clock());
      now_ += 5000;
      progress.Add();
    }
    EXPECT_EQ(err.text, "") << "quiet " << quiet;
  }
}

TEST_F(ProgressTest, AWarningTakesTheLineAndTheNextDrawComesBack) {
  Progress progress(diagnostics_, "scan GAMES", 4, ProgressUnit::kItems, Clock());
  now_ += 2000;
  progress.Add();
  // The warning first clears the line and ends with its own newline. The progress line is not
  // redrawn at once but waits for the next Add that is due.
  diagnostics_.Warning("A.ZIP: not added");
  EXPECT_EQ(err_.text,
            "\r\x1B[Kscan GAMES: 1/4, 0/s, 0:06 left\r\x1B[Kqfx: warning: A.ZIP: not added\n");
  err_.text.clear();
  now_ += Progress::kEveryMs;
  progress.Add();
  EXPECT_EQ(err_.text, "\r\x1B[Kscan GAMES: 2/4, 0/s, 0:02 left");
}

// Console bytes on the same terminal: the line goes first, and is not
// drawn again while the console has a line begun.
TEST_F(ProgressTest, ConsoleOutputClearsTheLineAndHoldsItMidLine) {
  StringSink out;
  ProgressAwareSink shared(out, diagnostics_);
  Progress progress(diagnostics_, "add GAMES", 4, ProgressUnit::kItems, Clock());
  now_ += 2000;
  progress.Add();
  // The text has no newline, so the console is now in the middle of a line. The next Add is due
  // but draws nothing; once the newline is written, the line returns with 3/4, the silent one
  // included.
  ASSERT_TRUE(shared.Write("GAMES FILES\\GAMES - ", 20));
  EXPECT_EQ(err_.text, "\r\x1B[Kadd GAMES: 1/4, 0/s, 0:06 left\r\x1B[K");
  err_.text.clear();
  now_ += Progress::kEveryMs;
  progress.Add();
  EXPECT_EQ(err_.text, "");
  ASSERT_TRUE(shared.Write("\n", 1));
  now_ += Progress::kEveryMs;
  progress.Add();
  EXPECT_EQ(err_.text, "\r\x1B[Kadd GAMES: 3/4, 1/s, 0:01 left");
  EXPECT_EQ(out.text, "GAMES FILES\\GAMES - \n");
}

}  // namespace
}  // namespace qfx
