#ifndef QFX_APP_OPTIONS_H_
#define QFX_APP_OPTIONS_H_

#include <string>
#include <vector>

#include "commands/session.h"

namespace qfx {

// The defaults, assigned in the host tool's order.
void SetDefaultOptions(RunOptions& options);

// The GNU-style long options that may stand before the command word.
struct GlobalOptions {
  bool all_formats = false;  // --all-formats: add and refresh read archives by content
};

// Takes the global options it knows off the front of args; the first
// other word is the command word (an unknown "--" word stays and is then
// an unknown command).
GlobalOptions TakeGlobalOptions(std::vector<std::string>& args);

// Applies every option among args[1..]: the first two characters are
// compared, case significant; anything else is passed over silently.
void ScanOptions(const std::vector<std::string>& args, RunOptions& options);

}  // namespace qfx

#endif
