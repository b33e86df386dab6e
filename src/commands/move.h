#ifndef QFX_COMMANDS_MOVE_H_
#define QFX_COMMANDS_MOVE_H_

#include "commands/session.h"

namespace qfx {

// qfx move AREA NAME... --to=AREA2 [--replace]
// Moves each record a NAME matches to the end of AREA2's directory file,
// every field kept, and its file to AREA2's directory; a record whose file
// is missing moves alone, flagged Offline. A record or a file of the name
// in AREA2 is left, and that name refused, unless --replace. The records
// and the files move together, from one redo journal.
void MoveCommand(Session& session);

}  // namespace qfx

#endif
