#ifndef QFX_COMMANDS_IMPORT_H_
#define QFX_COMMANDS_IMPORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/session.h"

namespace qfx {

// A FILES.BBS line: the name before the first space (upper case, at most
// 12 characters; empty without a space), the description from column 15
// (at most 60 characters).
struct UploadLine {
  std::string name;
  std::string description;
};
UploadLine SplitUploadLine(std::string_view line);

struct ImportResult {
  int32_t count = 0;  // non-empty lines read
  bool no_directory_file = false;
};

// Turns the area's FILES.BBS into records of its directory file: each listed
// file that is present gets a new record, over the first record of its name
// or appended. Begins by ending the progress line on the console.
ImportResult ImportUploadList(Session& session, const std::string& area_dir,
                              const std::string& dir_file_path);

}  // namespace qfx

#endif
