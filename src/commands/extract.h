#ifndef QFX_COMMANDS_EXTRACT_H_
#define QFX_COMMANDS_EXTRACT_H_

#include <string>

#include "commands/session.h"
#include "store/verbose_store.h"

namespace qfx {

// The archive's FILE_ID.DIZ appended to VERBOSE.DAT; {-1, 0} when there is none.
VerbosePlace ExtractDescription(Session& session, const std::string& archive_path);

}  // namespace qfx

#endif
