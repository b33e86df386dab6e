/*
 * Declares the add command, which works on the given session.
 */
#ifndef QFX_COMMANDS_ADD_H_
#define QFX_COMMANDS_ADD_H_

#include "commands/session.h"

namespace qfx {

void AddCommand(Session& session);

}  // namespace qfx

#endif
