#ifndef QFX_COMMANDS_DESCRIBE_H_
#define QFX_COMMANDS_DESCRIBE_H_

#include <string_view>

#include "commands/session.h"

namespace qfx {

// qfx describe AREA NAME [--short=TEXT] [--long=FILE|-] [--edit]
// Sets the description and/or the long description of the record of that
// name, from UTF-8 text converted to CP437, or from what a person leaves
// in their editor. A new long description is appended to VERBOSE.DAT and
// made durable before the record points at it; the record is rewritten
// under its directory file's exclusive lock.
void DescribeCommand(Session& session);

// The exit status of a text that cannot be stored (sysexits' EX_DATAERR).
inline constexpr int kTextRefusedStatus = 65;

inline constexpr std::string_view kDescribeHelp =
    "Usage: qfx describe AREA NAME [--short=TEXT] [--long=FILE|-] [--edit]\n"
    "Set the description and the long description of the record NAME of AREA.\n"
    "Text is UTF-8 and stored in CP437; a character CP437 cannot hold is refused\n"
    "and nothing changes.\n"
    "\n"
    "  --short=TEXT   the description, at most 60 characters\n"
    "  --long=FILE    the long description from FILE (- for standard input); its\n"
    "                 lines may end in CR LF, LF or CR, each is cut to 60\n"
    "                 characters and the text to 65,535 bytes; an empty FILE\n"
    "                 removes the long description\n"
    "  --edit         edit both in $VISUAL, else $EDITOR, else vi: the description\n"
    "                 on the first line, the long description below an empty line;\n"
    "                 a file left unchanged or emptied changes nothing\n"
    "\n"
    "Exit status: 0; 1 when AREA or NAME is not there, or the edit was given up;\n"
    "64 for a command line that cannot be used; 65 for a text that cannot be\n"
    "stored; otherwise the DOS error number of a failed file operation.\n";

}  // namespace qfx

#endif
