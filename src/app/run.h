#ifndef QFX_APP_RUN_H_
#define QFX_APP_RUN_H_

#include <string>
#include <vector>

#include "commands/session.h"

namespace qfx {

// One whole run on the given platform: the global options, then banner,
// settings, options, one command. `arguments` are the command-line words
// after the program name. Returns the exit status; a failed operation ends
// here with its line. With -C the run's disk is the host's, rooted in that
// directory, in place of platform.disk; with -n it is kept from changing.
// Anything else thrown ends here too, as a line on standard error and a
// DOS-style status: 8 (not enough memory) when memory ran out, 31 (general
// failure) for any other exception. Console output so far is flushed first.
int RunQfx(const std::vector<std::string>& arguments, Platform platform);

}  // namespace qfx

#endif
