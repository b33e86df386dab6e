#ifndef QFX_COMMANDS_USAGE_ERROR_H_
#define QFX_COMMANDS_USAGE_ERROR_H_

#include <string>
#include <string_view>
#include <vector>

#include "commands/session.h"

namespace qfx {

// A mistake on a command's line, told on standard error with where its
// help is ("qfx: check: TEXT; see qfx check --help"); the run ends with 64
// before anything is touched.
[[noreturn]] void UsageError(Session& session, std::string_view text);

// An option the command does not take, with the nearest of `known` when
// one is close.
[[noreturn]] void UnknownOption(Session& session, std::string_view word,
                                const std::vector<std::string>& known);

}  // namespace qfx

#endif
