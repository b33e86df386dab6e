#ifndef QFX_COMMANDS_REFRESH_H_
#define QFX_COMMANDS_REFRESH_H_

#include <cstdint>

#include "commands/area.h"
#include "commands/session.h"
#include "commands/upload_policy.h"
#include "present/announcement.h"

namespace qfx {

// Brings every record of the area's directory file up to date with the
// files of its directory; a file that is gone is marked Offline. Returns
// the number of records, those passed over included. Each record of a file
// that is there is announced when the policy says so.
int32_t RefreshArea(Session& session, const Area& area, const UploadPolicy& policy,
                    Announcement& announcement);

void RefreshCommand(Session& session);

}  // namespace qfx

#endif
