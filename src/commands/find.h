#ifndef QFX_COMMANDS_FIND_H_
#define QFX_COMMANDS_FIND_H_

#include <string_view>

#include "commands/session.h"

namespace qfx {

// qfx find [--format=text|json] [--area=AREA]... PATTERN...
// The records of every area (or of those named) that every PATTERN finds:
// as a DOS wildcard on the record's name, or as a word of its description
// or long description, regardless of case. One line per record, or the
// export's JSON document holding the areas with records found. Only reads
// the board. Ends with 0 when it found a record, 1 when it found none.
void FindCommand(Session& session);

inline constexpr std::string_view kFindHelp =
    "Usage: qfx find [--format=text|json] [--area=AREA]... PATTERN...\n"
    "Show the records that every PATTERN finds, in every area of the catalogue\n"
    "or in the areas named. A PATTERN finds a record whose name it matches as a\n"
    "DOS wildcard (* and ?; a plain name matches itself) or whose description or\n"
    "long description holds it as a word, regardless of case.\n"
    "\n"
    "  --format=text   one line per record: area, name, size, file date and\n"
    "                  description (the default)\n"
    "  --format=json   the document of qfx export --format=json, holding the\n"
    "                  areas with records found and those records\n"
    "  --area=AREA     search this area; may be given more than once\n"
    "\n"
    "Exit status: 0 when a record was found, 1 when none was, 64 for a command\n"
    "line that cannot be used, otherwise the DOS error number of a failed file\n"
    "operation.\n";

}  // namespace qfx

#endif
