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
// Every line is made safe for a terminal first (LineForPeople).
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
  // --quiet: a run shows no progress on standard error, only what it says.
  void set_quiet(bool on) { quiet_ = on; }
  bool quiet() const { return quiet_; }
  int warning_count() const { return warning_count_; }

  // The progress line (platform/progress.h): shown only on a terminal,
  // without --quiet, and not while standard output, on the same terminal,
  // has a line begun. Every other line clears it first.
  void set_terminal(bool on) { terminal_ = on; }
  void set_output_mid_line(bool on) { output_mid_line_ = on; }
  bool ProgressAllowed() const { return terminal_ && !quiet_ && !output_mid_line_; }
  void ShowProgress(std::string_view text);
  void ClearProgress();

 private:
  void Emit(std::string_view prefix, std::string_view text);

  OutputSink& sink_;
  std::set<std::string, std::less<>> said_once_;
  bool warnings_ = true;
  bool quiet_ = false;
  int warning_count_ = 0;
  bool terminal_ = false;
  bool output_mid_line_ = false;
  bool progress_shown_ = false;
};

// A line's text as standard error shows it, one line whatever it holds:
// as the console shows the board's CP437 (control bytes, line ends and ESC
// as their glyphs). A line that is printable UTF-8 as it stands (a Linux
// path, the system's words; ASCII with CP437 letters never is, as a lone
// byte past 127 is no UTF-8) keeps its characters past ASCII as they are.
std::string LineForPeople(std::string_view text);

}  // namespace qfx

#endif
