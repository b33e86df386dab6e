#include "commands/flag.h"

namespace qfx {

void FlagCommand(Session& session) { (void)session; }

}  // namespace qfx
