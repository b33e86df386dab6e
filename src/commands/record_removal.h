#ifndef QFX_COMMANDS_RECORD_REMOVAL_H_
#define QFX_COMMANDS_RECORD_REMOVAL_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/session.h"
#include "store/area.h"
#include "store/file_entry.h"

namespace qfx {

struct RemovalResult {
  bool had_dir_file = true;
  std::vector<std::string> removed;  // the names of the records taken away, in order
  bool delete_failed = false;        // a file that was to go could not
};

// Takes the records `take` picks out of the area's directory file, in
// place under the redo journal, and says each on the console as
// "AREA NAME: <what>". With `delete_files`, each one's file goes from the
// area's directory once the directory file is synced: a crash between
// leaves the file without its record, never a record without its file.
// An area without a directory file is passed over (had_dir_file false).
RemovalResult RemoveRecords(Session& session, const Area& area, std::string_view what,
                            bool delete_files, const std::function<bool(const EntryView&)>& take);

}  // namespace qfx

#endif
