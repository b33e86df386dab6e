#ifndef QFX_PLATFORM_FILE_SEARCH_H_
#define QFX_PLATFORM_FILE_SEARCH_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/disk.h"

namespace qfx {

// Finds files named by data (upload list lines, records) in an area's
// directory. An empty name, or one that could reach outside the directory,
// is never found.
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
