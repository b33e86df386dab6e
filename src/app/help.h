#ifndef QFX_APP_HELP_H_
#define QFX_APP_HELP_H_

#include <string>

#include "app/command_table.h"

namespace qfx {

// The help text of --help: UTF-8, LF line ends, made from the command table.
std::string HelpText();

// One command's help: its usage, what it does, its slash and long options
// and examples, in the same terms.
std::string CommandHelpText(const CommandInfo& command);

// The line of --version, LF included.
std::string VersionLine();

}  // namespace qfx

#endif
