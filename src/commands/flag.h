#ifndef QFX_COMMANDS_FLAG_H_
#define QFX_COMMANDS_FLAG_H_

#include "commands/session.h"

namespace qfx {

void FlagCommand(Session& session);

}  // namespace qfx

#endif
