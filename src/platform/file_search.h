#ifndef QFX_PLATFORM_FILE_SEARCH_H_
#define QFX_PLATFORM_FILE_SEARCH_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/disk.h"

namespace qfx {

// Finds a file named by data (an upload list line, a record) in an area's
// directory. An empty name, or one that could reach outside the directory,
// is never found.
std::optional<FoundFile> FindDataFile(DiskInterface& disk, const std::string& area_dir,
                                      const std::string& name);

// The same lookups, many in one area's directory (a refresh).
class DataFileSearch {
 public:
  DataFileSearch(DiskInterface& disk, const std::string& area_dir)
      : search_(disk.SearchDirectory(area_dir)) {}
  std::optional<FoundFile> Find(const std::string& name);

 private:
  std::unique_ptr<DirectorySearch> search_;
};

}  // namespace qfx

#endif
