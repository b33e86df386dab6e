#ifndef QFX_COMMANDS_EXPORT_H_
#define QFX_COMMANDS_EXPORT_H_

#include <string>

#include "commands/session.h"

namespace qfx {

// qfx export --format=json|html [--output=PATH] [--since=YYYY-MM-DD]
//            [--link-prefix=URL] [AREA ...]
// The areas named, or every area of the catalogue, as one JSON document
// or as a static site. Only reads the board: the session opens every
// board file for reading only. A dry run writes no file.
void ExportCommand(Session& session);

// The board's directory as people know it: where QF.DAT is.
std::string BoardDirectory(DiskInterface& disk);

}  // namespace qfx

#endif
