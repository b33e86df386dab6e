#ifndef QFX_PLATFORM_DIAGNOSTICS_H_
#define QFX_PLATFORM_DIAGNOSTICS_H_

#include <set>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace qfx {

// Lines for standard error, in Linux terms, beside the board's own output:
// "qfx: warning: TEXT" for what the DOS output passes over in silence, and
// "qfx: TEXT" for why a run ended. Warnings can be silenced; errors cannot.
// A failed write to standard error is ignored: it must never end a run.
class Diagnostics {
 public:
  explicit Diagnostics(OutputSink& sink) : sink_(sink) {}

  void Warning(std::string_view text);
  // A warning said once a run however often it is met (a program that is
  // not installed).
  void WarningOnce(std::string_view text);
  void Error(std::string_view text);
  // A line for people that is neither (a dry run's summary): never silenced.
  void Note(std::string_view text) { Emit("qfx: ", text); }

  void set_warnings(bool on) { warnings_ = on; }
  int warning_count() const { return warning_count_; }

 private:
  void Emit(std::string_view prefix, std::string_view text);

  OutputSink& sink_;
  std::set<std::string, std::less<>> said_once_;
  bool warnings_ = true;
  int warning_count_ = 0;
};

}  // namespace qfx

#endif
