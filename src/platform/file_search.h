#ifndef QFX_PLATFORM_FILE_SEARCH_H_
#define QFX_PLATFORM_FILE_SEARCH_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/disk.h"

namespace qfx {

// Finds files named by data (upload list lines, records) in an area's
// directory. An empty name, or one that could reach outside the directory,
// is never found; the directory is still looked up for it, so that a drive
// that is not mapped ends the run there too (3), whatever the names hold.
class DataFileSearch {
 public:
  DataFileSearch(DiskInterface& disk, const std::string& area_dir)
      : disk_(disk), area_dir_(area_dir), search_(disk.SearchDirectory(area_dir)) {}
  std::optional<FoundFile> Find(const std::string& name);

 private:
  DiskInterface& disk_;
  std::string area_dir_;
  std::unique_ptr<DirectorySearch> search_;
  bool drive_met_ = false;  // a lookup has been made, so the drive is mapped
};

}  // namespace qfx

#endif
