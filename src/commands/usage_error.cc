/*
 * Reports command line mistakes and ends the run by throwing RunExit, so callers need no return
 * after them.
 */
#include "commands/usage_error.h"

#include "platform/nearest_words.h"
#include "platform/run_error.h"

namespace qfx {

void UsageError(Session& session, std::string_view text) {
  const std::string& command = session.run.args[0];
  session.run.diagnostics.Error(command + ": " + std::string(text) + "; see qfx " + command +
                                " --help");
  throw RunExit(kUsageStatus);
}

void UnknownOption(Session& session, std::string_view word, const std::vector<std::string>& known) {
  // Only the part before '=' is matched: "--quarantin=/x" is looked up as "--quarantin".
  std::string name(word.substr(0, word.find('=')));
  UsageError(session, "unknown option '" + std::string(word) + "'" + DidYouMean(name, known));
}

}  // namespace qfx
