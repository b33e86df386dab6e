/*
 * Turns a running count into a throttled status line. Each tick asks Diagnostics for leave, checks
 * two time limits and hands over the text that ProgressLine builds from the count and the elapsed
 * time. ProgressAwareSink works on a Diagnostics too, wiping the line before output and recording
 * whether that output ended its line.
 */
#include "platform/progress.h"

#include <chrono>
#include <utility>

namespace qfx {

int64_t SteadyMillis() {
  using std::chrono::steady_clock;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             steady_clock::now().time_since_epoch())
      .count();
}

// start_ms_ is set by calling now_, so now_ must stay declared before it in the class.
Progress::Progress(Diagnostics& diagnostics, std::string what, int64_t total, ProgressUnit unit,
                   MonotonicMillis now)
    : diagnostics_(diagnostics),
      what_(std::move(what)),
      total_(total),
      unit_(unit),
      now_(std::move(now)),
      start_ms_(now_()) {}

Progress::~Progress() { diagnostics_.ClearProgress(); }

void Progress::Tick() {
  if (!diagnostics_.ProgressAllowed()) return;
  int64_t now = now_();
  int64_t elapsed = now - start_ms_;
  if (elapsed < kFirstAfterMs) return;
  // A negative drawn_ms_ means nothing is drawn yet, so the interval cannot hold back the first
  // line.
  if (drawn_ms_ >= 0 && now - drawn_ms_ < kEveryMs) return;
  drawn_ms_ = now;
  diagnostics_.ShowProgress(ProgressLine(what_, done_, total_, unit_, elapsed));
}

namespace {

// Bytes in KiB or MiB, whichever keeps the numbers short for the total,
// with one decimal.
int64_t ByteScale(int64_t total) { return total < 10 * 1024 * 1024 ? 1024 : 1024 * 1024; }

void AppendCount(std::string& out, int64_t value, ProgressUnit unit, int64_t scale) {
  if (unit == ProgressUnit::kItems) {
    AppendNumber(out, value);
    return;
  }
  // Cut, not rounded: 1536 bytes at scale 1024 give 15 tenths, "1.5".
  int64_t tenths = value * 10 / scale;
  AppendNumber(out, tenths / 10);
  out.push_back('.');
  AppendNumber(out, tenths % 10);
}

// 65 gives "1:05" and 3725 gives "1:02:05".
void AppendDuration(std::string& out, int64_t seconds) {
  int64_t hours = seconds / 3600;
  int64_t minutes = seconds / 60 % 60;
  if (hours > 0) {
    AppendNumber(out, hours);
    out.push_back(':');
    if (minutes < 10) out.push_back('0');
  }
  AppendNumber(out, minutes);
  out.push_back(':');
  if (seconds % 60 < 10) out.push_back('0');
  AppendNumber(out, seconds % 60);
}

}  // namespace

std::string ProgressLine(std::string_view what, int64_t done, int64_t total, ProgressUnit unit,
                         int64_t elapsed_ms) {
  if (elapsed_ms < 1) elapsed_ms = 1;
  // Keeps the time left from going negative when the count overshoots.
  if (total > 0 && done > total) done = total;
  // One scale serves count, total and rate, so a single unit name fits them.
  int64_t scale = ByteScale(total > 0 ? total : done);
  std::string_view name = unit == ProgressUnit::kItems ? "" : scale == 1024 ? " KiB" : " MiB";
  std::string line(what);
  line.append(": ");
  AppendCount(line, done, unit, scale);
  if (total > 0) {
    line.push_back('/');
    AppendCount(line, total, unit, scale);
  }
  line.append(name);
  line.append(", ");
  // The average since the start, not the latest speed.
  AppendCount(line, done * 1000 / elapsed_ms, unit, scale);
  line.append(name);
  line.append("/s");
  if (total > 0) {
    line.append(", ");
    if (done <= 0) {
      line.append("?");
    } else {
      // From the milliseconds: a rate below one a second still estimates.
      double left_ms = static_cast<double>(total - done) * static_cast<double>(elapsed_ms) /
                       static_cast<double>(done);
      // Adding 0.5 rounds to the nearest second.
      AppendDuration(line, static_cast<int64_t>(left_ms / 1000.0 + 0.5));
    }
    line.append(" left");
  }
  return line;
}

bool ProgressAwareSink::Write(const char* data, size_t n) {
  diagnostics_.ClearProgress();
  bool written = sink_.Write(data, n);
  // An empty write has no last byte and leaves the mark unchanged.
  if (n > 0) diagnostics_.set_output_mid_line(data[n - 1] != '\n');
  return written;
}

}  // namespace qfx
