#ifndef QFX_COMMANDS_INIT_H_
#define QFX_COMMANDS_INIT_H_

#include "commands/session.h"

namespace qfx {

// qfx init AREA...: gives each catalogue area named that has no directory
// file an empty one, with the permissions and owner of the other directory
// files (of FBASES.DAT when there is none), and makes the area's file
// directory when it is missing. Neither is ever made through a link in its
// place, and both are durable once said. An area that has its directory
// file is left alone, and a line says so. Ends with 1 when an area was not
// in the catalogue or could not be given its files.
void InitCommand(Session& session);

}  // namespace qfx

#endif
