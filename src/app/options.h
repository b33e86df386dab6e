#ifndef QFX_APP_OPTIONS_H_
#define QFX_APP_OPTIONS_H_

#include <string>
#include <vector>

#include "commands/session.h"

namespace qfx {

// The defaults, assigned in the host tool's order.
void SetDefaultOptions(RunOptions& options);

// Applies every option among args[1..]: the first two characters are
// compared, case significant; anything else is passed over silently.
void ScanOptions(const std::vector<std::string>& args, RunOptions& options);

}  // namespace qfx

#endif
