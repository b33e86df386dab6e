#ifndef QFX_PLATFORM_FILE_SEARCH_H_
#define QFX_PLATFORM_FILE_SEARCH_H_

#include <optional>
#include <string>

#include "platform/disk.h"

namespace qfx {

// Finds a file named by data (an upload list line, a record) in an area's
// directory. An empty name, or one that could reach outside the directory,
// is never found.
std::optional<FoundFile> FindDataFile(DiskInterface& disk, const std::string& area_dir,
                                      const std::string& name);

}  // namespace qfx

#endif
