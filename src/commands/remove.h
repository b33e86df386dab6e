#ifndef QFX_COMMANDS_REMOVE_H_
#define QFX_COMMANDS_REMOVE_H_

#include "commands/session.h"

namespace qfx {

// qfx remove AREA NAME... [--delete-file]: takes the records whose names
// the NAMEs match (DOS wildcards) out of the area's directory file, and
// with --delete-file their files out of its directory. A NAME that matches
// no record is warned of, and the run ends with 1 after the rest.
void RemoveCommand(Session& session);

}  // namespace qfx

#endif
