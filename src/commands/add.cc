#include "commands/add.h"

namespace qfx {

void AddCommand(Session& session) { (void)session; }

}  // namespace qfx
