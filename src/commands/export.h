#ifndef QFX_COMMANDS_EXPORT_H_
#define QFX_COMMANDS_EXPORT_H_

#include <string>
#include <vector>

#include "commands/session.h"

namespace qfx {

// qfx export --format=json|html [--output=PATH] [--since=YYYY-MM-DD]
//            [--link-prefix=URL] [AREA ...]
// The areas named, or every area of the catalogue, as one JSON document
// or as a static site. Only reads the board: every board file is opened
// for reading only. `words` are the arguments after the command word,
// as given (an option's value may hold blanks).
void ExportCommand(const std::vector<std::string>& words, Platform platform);

}  // namespace qfx

#endif
