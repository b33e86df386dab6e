#ifndef QFX_COMMANDS_DESCRIBE_H_
#define QFX_COMMANDS_DESCRIBE_H_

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

}  // namespace qfx

#endif
