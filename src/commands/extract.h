#ifndef QFX_COMMANDS_EXTRACT_H_
#define QFX_COMMANDS_EXTRACT_H_

#include <string>

#include "commands/session.h"
#include "commands/upload_policy.h"
#include "store/verbose_store.h"

namespace qfx {

// Gives a file the long description its archive carries: the first member
// at the archive's root named FILE_ID.DIZ, when it is a regular file. The
// archiver is chosen by the last three characters of the upper-cased path:
// ZIP, LHA and LZH are read in process, ARJ by arj and ARC by nomarch.
//
// The text is appended to VERBOSE.DAT and its place returned; {-1, 0}, with
// nothing written, for any other ending, a missing archive or archiver, a
// damaged or encrypted archive, or no such member. Only a member read to
// its end (or to the read cap) without error is stored. A failure of
// VERBOSE.DAT itself ends the run as everywhere else.
VerbosePlace ExtractDescription(Session& session, const std::string& archive_path);

// Unless the policy leaves FILE_ID.DIZ out (/d), gives the entry the
// description of its archive in area_dir.
void TakeDescription(Session& session, const UploadPolicy& policy, const std::string& area_dir,
                     FileEntry& entry);

}  // namespace qfx

#endif
