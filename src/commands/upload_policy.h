#ifndef QFX_COMMANDS_UPLOAD_POLICY_H_
#define QFX_COMMANDS_UPLOAD_POLICY_H_

#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive_kind.h"
#include "commands/add_config.h"
#include "commands/session.h"
#include "platform/disk.h"
#include "store/file_entry.h"
#include "store/host_settings.h"

namespace qfx {

// What the records of one area take from the run: who uploaded, which
// flags, which points, whether they are announced and whether their
// archives give the long description. Made once per area from the options
// and, for add, its argument or configuration line.
struct UploadPolicy {
  std::optional<int32_t> uploader_number;  // none: a refreshed record keeps its own
  std::optional<std::string> uploader_name;
  bool free = false;         // /F, or a configuration line's /F
  bool unvalidated = false;  // new records only: /U, or a line's /U
  bool hatched = false;      // /H
  int16_t points = -1;       // /p; -1: by size
  bool announce = false;     // /a, or a line's /A in its place
  bool take_file_id = true;  // cleared by /d
  // The board's four endings, or every format by content (--all-formats).
  Recognition recognition = Recognition::kByEnding;
  // What an upload must pass before it becomes a record (add, scan).
  UploadChecks checks;
};

// Refresh: the options alone.
UploadPolicy PolicyFromOptions(const RunOptions& options);

// Add of an area named as an argument: the uploader is the override or
// user 1, "Sysop".
UploadPolicy AddArgumentPolicy(const RunOptions& options);

// Add of an area of QFX-ADD.CFG: the line names the uploader unless the
// options override it, adds its flags to the options' and alone decides
// the announcement.
UploadPolicy AddConfigPolicy(const RunOptions& options, const AddConfigLine& line);

// What a new or refreshed record takes from the file on disk and the
// policy: size, points, flags, uploader, the download count and the file
// date. The long description is the caller's.
void ApplyUploadPolicy(const UploadPolicy& policy, const FoundFile& found,
                       const HostSettings& settings, FileEntry& entry);

}  // namespace qfx

#endif
