#ifndef QFX_COMMANDS_PURGE_H_
#define QFX_COMMANDS_PURGE_H_

#include "commands/session.h"

namespace qfx {

// qfx purge [--offline] [--older-than=DAYS] [--unvalidated] [--delete-files]
// [AREA...]: takes out of each area (every one when none is named) the
// records that match every condition given, at least one.
void PurgeCommand(Session& session);

}  // namespace qfx

#endif
