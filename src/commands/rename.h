#ifndef QFX_COMMANDS_RENAME_H_
#define QFX_COMMANDS_RENAME_H_

#include "commands/session.h"

namespace qfx {

// qfx rename AREA OLD NEW
// Gives the record OLD and its file the name NEW, a DOS 8.3 name stored
// upper-cased that no record and no file of the area has yet. The record
// and the file change together, from one redo journal.
void RenameCommand(Session& session);

// Whether a name is a DOS 8.3 name: one to eight characters, then
// optionally a dot and one to three more, none of them refused in a name.
bool IsDos83Name(std::string_view name);

}  // namespace qfx

#endif
