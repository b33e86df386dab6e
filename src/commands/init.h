#ifndef QFX_COMMANDS_INIT_H_
#define QFX_COMMANDS_INIT_H_

#include <string_view>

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

inline constexpr std::string_view kInitHelp =
    "Usage: qfx init AREA...\n"
    "Give each area of the catalogue named that has no directory file an empty\n"
    "one in dir_path, with the permissions and owner of the other directory files\n"
    "there, and make the area's file directory when it is missing. An area that\n"
    "has its directory file is left alone. This is the only way qfx makes a data\n"
    "file.\n"
    "\n"
    "Exit status: 0; 1 when an area is not in the catalogue, or something that is\n"
    "no directory file or no directory is in the place of one; 64 for a command\n"
    "line that cannot be used; otherwise the DOS error number of a failed file\n"
    "operation.\n";

}  // namespace qfx

#endif
