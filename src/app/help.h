#ifndef QFX_APP_HELP_H_
#define QFX_APP_HELP_H_

#include <string>

namespace qfx {

// The help text of --help: UTF-8, LF line ends, made from the command table.
std::string HelpText();

// The line of --version, LF included.
std::string VersionLine();

}  // namespace qfx

#endif
