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
int RunQfx(const std::vector<std::string>& arguments, Platform platform);

}  // namespace qfx

#endif
