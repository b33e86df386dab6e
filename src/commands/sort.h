#ifndef QFX_COMMANDS_SORT_H_
#define QFX_COMMANDS_SORT_H_

#include "commands/session.h"

namespace qfx {

// qfx sort [--by=name|date|added|size] [--reverse] AREA...: puts each
// area's records in that order, in place; ties keep their order.
void SortCommand(Session& session);

}  // namespace qfx

#endif
