#ifndef QFX_COMMANDS_LIST_H_
#define QFX_COMMANDS_LIST_H_

#include <cstdint>
#include <string_view>

#include "commands/session.h"

namespace qfx {

struct AreaTotals {
  int32_t count = 0;
  int64_t bytes = 0;
};

// Shows every record of the area's directory file; a missing file gives
// no records.
AreaTotals ListArea(Session& session, std::string_view name);

// Lists the areas named after the command, or those of QFX-LIST.CFG.
void ListCommand(Session& session);

}  // namespace qfx

#endif
