#ifndef QFX_COMMANDS_FIND_H_
#define QFX_COMMANDS_FIND_H_

#include "commands/session.h"

namespace qfx {

// qfx find [--format=text|json] [--area=AREA]... PATTERN...
// The records of every area (or of those named) that every PATTERN finds:
// as a DOS wildcard on the record's name, or as a word of its description
// or long description, regardless of case. One line per record, or the
// export's JSON document holding the areas with records found. Only reads
// the board. Ends with 0 when it found a record, 1 when it found none.
void FindCommand(Session& session);

}  // namespace qfx

#endif
