#ifndef QFX_COMMANDS_PACK_H_
#define QFX_COMMANDS_PACK_H_

#include "commands/session.h"

namespace qfx {

// qfx pack [--drop-broken]: rewrites VERBOSE.DAT to hold exactly the texts
// the records of every directory file point to. Refuses, with 5 and the
// records named, when a record points outside the store, unless told to
// drop those texts.
void PackCommand(Session& session);

}  // namespace qfx

#endif
