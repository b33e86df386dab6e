#ifndef QFX_COMMANDS_AREAS_H_
#define QFX_COMMANDS_AREAS_H_

#include "commands/session.h"

namespace qfx {

// qfx areas [--names] [area ...]: the catalogue, one line per area (its
// number, name, title, stored path, the host directory that path maps to,
// and the record count of its directory file, or that it is missing), or
// with --names the names alone, for completion and scripts. Only reads:
// every file is opened for reading.
void AreasCommand(Session& session);

}  // namespace qfx

#endif
