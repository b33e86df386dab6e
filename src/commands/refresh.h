#ifndef QFX_COMMANDS_REFRESH_H_
#define QFX_COMMANDS_REFRESH_H_

#include <cstdint>
#include <string>

#include "commands/session.h"

namespace qfx {

// Brings every record of one directory file up to date with the files in
// area_dir; a file that is gone is marked Offline. Returns the number of
// records, those passed over included.
int32_t RefreshArea(Session& session, const std::string& area_dir,
                    const std::string& dir_file_path);

void RefreshCommand(Session& session);

}  // namespace qfx

#endif
