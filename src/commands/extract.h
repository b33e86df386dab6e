#ifndef QFX_COMMANDS_EXTRACT_H_
#define QFX_COMMANDS_EXTRACT_H_

#include <optional>
#include <string>

#include "archive/archive_kind.h"
#include "commands/session.h"
#include "commands/upload_policy.h"
#include "store/verbose_store.h"

namespace qfx {

// Gives a file the long description its archive carries: the first member
// at the archive's root named FILE_ID.DIZ, when it is a regular file. By
// the board's way the archiver is chosen by the last three characters of
// the upper-cased path: ZIP, LHA and LZH are read in process, ARJ by arj
// and ARC by nomarch. By content every format of archive_kind.h is read.
//
// The text is appended to VERBOSE.DAT and its place returned; {-1, 0}, with
// nothing written, for any other ending, a missing archive or archiver, a
// damaged or encrypted archive, or no such member. Only a member read to
// its end without error, vouched for by its checksum or its archiver and
// within the read cap, is stored. What is amiss besides a missing member is
// warned of on standard error. A failure of VERBOSE.DAT itself ends the run
// as everywhere else.
VerbosePlace ExtractDescription(Session& session, const std::string& archive_path,
                                Recognition how = Recognition::kByEnding);

// The text ExtractDescription would append, read the same way and not
// stored; nullopt where it would append none.
std::optional<VerboseText> ReadFileIdText(Session& session, const std::string& archive_path,
                                          Recognition how = Recognition::kByEnding);

// Unless the policy leaves FILE_ID.DIZ out (/d), gives the entry the
// description of its archive in area_dir.
void TakeDescription(Session& session, const UploadPolicy& policy, const std::string& area_dir,
                     FileEntry& entry);

// What an upload's archive, told by its content, says of it for a record
// made without an upload line.
struct ArchiveDescriptions {
  // FILE_ID.DIZ in the stored form, when it was read whole and vouched for.
  std::optional<VerboseText> file_id;
  // The one-line description of its first line with a letter or digit
  // (DizSummaryLine), else of DESC.SDI's; empty when neither has one.
  std::string short_text;
};
ArchiveDescriptions ReadArchiveDescriptions(DiskInterface& disk, const std::string& archive_path);

}  // namespace qfx

#endif
