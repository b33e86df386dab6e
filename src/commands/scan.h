#ifndef QFX_COMMANDS_SCAN_H_
#define QFX_COMMANDS_SCAN_H_

#include "commands/session.h"

namespace qfx {

// Gives every file lying in an area's directory without a record one of its
// own, appended in the byte order of the upper-cased names, with the
// descriptions its archive carries; the areas named, or every area of the
// catalogue. Its own option, after the command word: --skip-dupes leaves
// out a file whose name has a record in another area.
void ScanCommand(Session& session);

}  // namespace qfx

#endif
