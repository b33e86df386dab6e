#ifndef QFX_COMMANDS_REFRESH_H_
#define QFX_COMMANDS_REFRESH_H_

#include "commands/session.h"

namespace qfx {

void RefreshCommand(Session& session);

}  // namespace qfx

#endif
