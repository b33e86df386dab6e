#ifndef QFX_COMMANDS_CHECK_H_
#define QFX_COMMANDS_CHECK_H_

#include "commands/session.h"

namespace qfx {

// qfx check [--dupes] [--hash] [AREA ...]: reports what is wrong with the
// areas named, or with every area of the catalogue, one line a problem,
// then a summary. Opens every file for reading only. Ends with 1 when it
// found anything.
void CheckCommand(Session& session);

}  // namespace qfx

#endif
