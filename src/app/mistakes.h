#ifndef QFX_APP_MISTAKES_H_
#define QFX_APP_MISTAKES_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/command_table.h"
#include "platform/diagnostics.h"

namespace qfx {

// What a person may have typed by mistake, told on standard error. The
// board's own output stays as it is.

// Whether the words (the command word first) ask for help: --help
// anywhere, -h too unless among flag's tokens, where it clears Hatched.
bool HelpAsked(const std::vector<std::string>& words);

// The line for a command word that names no command, with the nearest
// command words when one is close (another case included).
std::string UnknownCommandText(std::string_view word);

// Why the words cannot run when a global option follows the command word,
// with the line as it should be; empty when none does.
std::string MisplacedGlobalOption(const std::vector<std::string>& words);

// A warning for each slash option the command does not take whose other
// case it does (list /F for /f): the board passes over it in silence.
void WarnWrongCaseOptions(const std::vector<std::string>& words, const CommandInfo& command,
                          Diagnostics& diagnostics);

}  // namespace qfx

#endif
