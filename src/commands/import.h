#ifndef QFX_COMMANDS_IMPORT_H_
#define QFX_COMMANDS_IMPORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/area.h"
#include "commands/session.h"
#include "commands/upload_policy.h"

namespace qfx {

// A FILES.BBS line: the name before the first space (upper case, at most
// 12 characters; empty without a space), the description from column 15
// (at most 60 characters).
struct UploadLine {
  std::string name;
  std::string description;
};
UploadLine SplitUploadLine(std::string_view line);

// The record an upload of `upload.name`, found in area_dir, gets: new, made
// today, validated unless the policy says otherwise, and hatched.
FileEntry BuildEntry(Session& session, const UploadPolicy& policy, const UploadLine& upload,
                     const FoundFile& found, const std::string& area_dir);

struct ImportResult {
  int32_t count = 0;  // non-empty lines read
  bool no_directory_file = false;
};

// Turns the area's FILES.BBS (in its shown path) into records of its
// directory file: each listed file that is present gets a new record, over
// the first record of its name or appended. Begins by ending the progress
// line on the console.
ImportResult ImportUploadList(Session& session, const Area& area, const UploadPolicy& policy);

}  // namespace qfx

#endif
