#include "commands/refresh.h"

namespace qfx {

void RefreshCommand(Session& session) { (void)session; }

}  // namespace qfx
