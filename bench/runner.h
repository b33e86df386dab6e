#ifndef QFX_BENCH_RUNNER_H_
#define QFX_BENCH_RUNNER_H_

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qfx::bench {

// One program to time: started without a shell, standard input from
// /dev/null, standard output to `output`, standard error to a log that is
// shown when the run fails.
struct Contender {
  std::string label;
  std::vector<std::string> argv;
  std::string working_dir;
  std::string output = "/dev/null";
  // Runs before every start, outside the timed part (fresh copies of data).
  std::function<void()> prepare;
  // "NAME=VALUE" each, added to the environment, replacing a variable of that name.
  std::vector<std::string> env;
};

struct Sample {
  double wall_ms = 0;
  long peak_rss_kib = 0;  // ru_maxrss of the child
};

struct Measured {
  std::string label;
  // The QFX_SLOW of a slow twin (see TimeSlowTwins); empty for a row's own.
  std::string slow;
  std::vector<Sample> samples;
  double MedianMs() const;
  double MinMs() const;
  double MaxMs() const;
  long PeakRssKib() const;  // the largest of all runs
};

// One line of the closing summary.
struct Verdict {
  std::string name;
  std::string figure;  // e.g. "3.1x (target <= 4x)"
  bool met = true;
  bool skipped = false;
};

// Thrown when a contender cannot be started or does not exit with 0.
struct RunFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Makes the small process that starts every contender, so that none is
// counted the memory this one comes to hold (a forked child's peak starts
// from its parent's size). Called first thing; without it, contenders are
// started from here.
void StartSpawner();

// How a time ratio is written: "2.64x", "2.641x" or "0.056".
enum class RatioStyle { kTimes, kTimesFine, kFraction };

// The table of a two-contender comparison, then the ratio of their
// medians (the first over the second) against `target`, printed and
// returned as a summary line; then the row's slow twins (ReportSlowTwins).
Verdict TimeRatio(const std::string& name, const std::vector<Measured>& m, double target,
                  RatioStyle style = RatioStyle::kTimes);

// Fast paths timed off as well as on. For each value (for QFX_SLOW: a fast
// path's name, names separated by commas, or "all"), every Compare whose
// first contender runs `qfx` also times a twin of it with QFX_SLOW set to
// that value, as the last of its results.
void TimeSlowTwins(const std::string& qfx, const std::vector<std::string>& values);

// Prints, for each slow twin of a row, how many times the time of the row's
// own first contender it took and its ratio to the second against `target`,
// and keeps the line for SlowTwinLines. TimeRatio calls it.
void ReportSlowTwins(const std::string& name, const std::vector<Measured>& m, double target,
                     RatioStyle style = RatioStyle::kTimes);

// The lines ReportSlowTwins kept, for the closing summary.
const std::vector<std::string>& SlowTwinLines();

// Runs one contender once and measures it.
Sample RunOnce(const Contender& contender, const std::string& error_log);

// One untimed warm-up run of each, then `runs` timed runs of each,
// alternating the order (A B, B A, ...) so drift falls on both alike.
std::vector<Measured> Compare(const std::vector<Contender>& contenders, int runs,
                              const std::string& error_log);

// The table: one row per contender.
void PrintTable(const std::vector<Measured>& results);

// Copies `from` over `to` (a plain file), making its directory if needed.
void CopyFile(const std::string& from, const std::string& to);

}  // namespace qfx::bench

#endif
