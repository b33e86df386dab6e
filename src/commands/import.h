#ifndef QFX_COMMANDS_IMPORT_H_
#define QFX_COMMANDS_IMPORT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "commands/area.h"
#include "commands/session.h"
#include "commands/upload_gate.h"
#include "commands/upload_list.h"
#include "commands/upload_policy.h"
#include "present/announcement.h"

namespace qfx {

// A FILES.BBS line: the name before the first blank, a space or a tab
// (upper case, at most 12 characters; empty without a blank or with one
// first), and the description (at most 60 characters). The description
// begins at column 15, where the board's fixed columns put it, unless the
// first character after the name's blanks stands before that: then it
// begins there.
struct UploadLine {
  std::string name;
  std::string description;
};
UploadLine SplitUploadLine(std::string_view line);

// Whether a line of the list continues the one before it: it begins with
// a blank.
bool IsContinuationLine(std::string_view line);

// A continuation line's text: what follows its blanks, less one leading
// "|" or "+" and the blank after that.
std::string_view ContinuationText(std::string_view line);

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
// are synced. The continuation lines after a line that became a record are
// its long description when its archive gave none (or /d is in force), and
// are imported with it either way. Every other non-empty line is kept in
// the list, with a warning saying why, and so is an upload the gate keeps
// back; one it moved away is not. Each record is announced when the policy
// says so. Begins by ending the progress line on the console.
ImportResult ImportUploadList(Session& session, const Area& area, const UploadPolicy& policy,
                              Announcement& announcement, UploadGate& gate);

}  // namespace qfx

#endif
