#ifndef QFX_COMMANDS_IMPORT_H_
#define QFX_COMMANDS_IMPORT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "commands/area.h"
#include "commands/session.h"
#include "commands/upload_list.h"
#include "commands/upload_policy.h"
#include "present/announcement.h"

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
  int32_t count = 0;  // records written
  bool no_directory_file = false;
  // The list read, its lines not imported noted, for the caller to settle
  // once it has said so; none without a directory file.
  std::unique_ptr<UploadList> list;
};

// Turns the area's FILES.BBS (in its shown path) into records of its
// directory file: each listed file that is present gets a new record, over
// the first record of its name or appended, and the records and their texts
// are synced. Every other non-empty line is kept in the list, with a
// warning saying why. Each record is announced when the policy says so.
// Begins by ending the progress line on the console.
ImportResult ImportUploadList(Session& session, const Area& area, const UploadPolicy& policy,
                              Announcement& announcement);

}  // namespace qfx

#endif
