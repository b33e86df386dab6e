/*
 * Builds each message as one complete line and hands it to the sink in a single call.
 */
#include "platform/diagnostics.h"

namespace qfx {

void Diagnostics::Warning(std::string_view text) {
  // Counted before the switch is looked at, so silenced warnings count too.
  ++warning_count_;
  if (warnings_) Emit("qfx: warning: ", text);
}

void Diagnostics::WarningOnce(std::string_view text) {
  // emplace gives false for a text already in the set.
  if (!said_once_.emplace(text).second) return;
  Warning(text);
}

void Diagnostics::Error(std::string_view text) { Emit("qfx: ", text); }

void Diagnostics::Emit(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix);
  line.append(text);
  line.push_back('\n');
  sink_.Write(line.data(), line.size());
}

}  // namespace qfx
