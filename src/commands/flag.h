#ifndef QFX_COMMANDS_FLAG_H_
#define QFX_COMMANDS_FLAG_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/session.h"
#include "store/file_entry.h"

namespace qfx {

// The flags to set and to clear; they never share a flag.
struct FlagChanges {
  FlagSet add;
  FlagSet remove;
};

// Applies a "+X" or "-X" token: only its second character counts, in either
// case; the last token naming a flag decides. Unknown letters change nothing.
void ApplyFlagToken(std::string_view token, FlagChanges& changes);

// Applies the changes to every record of the directory file and writes each
// record back. Returns the number of records.
int32_t FlagArea(Session& session, const std::string& dir_file_path, const FlagChanges& changes);

void FlagCommand(Session& session);

}  // namespace qfx

#endif
