#include "commands/usage_error.h"

#include "platform/nearest_words.h"
#include "platform/run_error.h"

namespace qfx {

void UsageError(Session& session, std::string_view text) {
  const std::string& command = session.args[0];
  session.diagnostics.Error(command + ": " + std::string(text) + "; see qfx " + command +
                            " --help");
  throw RunExit(kUsageStatus);
}

void UnknownOption(Session& session, std::string_view word, const std::vector<std::string>& known) {
  std::string text = "unknown option '" + std::string(word) + "'";
  std::string name(word.substr(0, word.find('=')));
  std::vector<std::string> near = NearestWords(name, known);
  if (!near.empty()) text += " (did you mean " + QuotedChoices(near) + "?)";
  UsageError(session, text);
}

}  // namespace qfx
