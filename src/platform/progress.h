#ifndef QFX_PLATFORM_PROGRESS_H_
#define QFX_PLATFORM_PROGRESS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/diagnostics.h"

namespace qfx {

// What a progress line counts.
enum class ProgressUnit { kItems, kBytes };

// Milliseconds of a clock that never goes back; tests give their own.
using MonotonicMillis = std::function<int64_t()>;
int64_t SteadyMillis();

// One self-overwriting line on standard error for a long run: "WHAT:
// done/total unit, rate, time left". It appears once the run has passed
// about a second, is redrawn a few times a second and is cleared when the
// Progress ends. Diagnostics decides whether it may be shown at all (a
// terminal, no --quiet), so a pipe or a test's sink never sees it.
class Progress {
 public:
  Progress(Diagnostics& diagnostics, std::string what, int64_t total,
           ProgressUnit unit = ProgressUnit::kItems, MonotonicMillis now = SteadyMillis);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Add(int64_t n = 1) {
    done_ += n;
    Tick();
  }
  void set_total(int64_t total) { total_ = total; }

  static constexpr int64_t kFirstAfterMs = 1000;
  static constexpr int64_t kEveryMs = 200;

 private:
  void Tick();

  Diagnostics& diagnostics_;
  std::string what_;
  int64_t total_;
  ProgressUnit unit_;
  MonotonicMillis now_;
  int64_t start_ms_;
  int64_t drawn_ms_ = -1;
  int64_t done_ = 0;
};

// The text of a progress line after `elapsed_ms` (at least 1).
std::string ProgressLine(std::string_view what, int64_t done, int64_t total, ProgressUnit unit,
                         int64_t elapsed_ms);

// Standard output when it is the same terminal as standard error: the
// progress line is cleared before console bytes go out, and is drawn again
// only once they end a line, so the two never share a line.
class ProgressAwareSink : public OutputSink {
 public:
  ProgressAwareSink(OutputSink& sink, Diagnostics& diagnostics)
      : sink_(sink), diagnostics_(diagnostics) {}
  bool Write(const char* data, size_t n) override;
  int error() const override { return sink_.error(); }

 private:
  OutputSink& sink_;
  Diagnostics& diagnostics_;
};

}  // namespace qfx

#endif
