#ifndef QFX_COMMANDS_TOSS_H_
#define QFX_COMMANDS_TOSS_H_

#include "commands/session.h"

namespace qfx {

// qfx toss [--inbound=DIR] [--config=FILE] [AREA ...]
// Turns the files a file echo delivered into the inbound, each announced
// by a TIC, into records of the areas QFX-TIC.CFG maps the echoes to: the
// file is moved into its area, its record made as add makes one, then its
// TIC deleted. A TIC that cannot be tossed goes to BAD with its file and
// the reason; one whose file has not arrived waits. Named areas limit the
// toss to their TICs.
void TossCommand(Session& session);

}  // namespace qfx

#endif
