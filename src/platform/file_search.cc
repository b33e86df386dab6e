#include "platform/file_search.h"

#include "platform/dos_path.h"

namespace qfx {

std::optional<FoundFile> DataFileSearch::Find(const std::string& name) {
  if (name.empty() || IsUnsafeDataName(name)) {
    // A directory is never found: this only meets the drive.
    if (!drive_met_) disk_.FindFile(area_dir_);
    drive_met_ = true;
    return std::nullopt;
  }
  std::optional<FoundFile> found = search_->Find(name);
  drive_met_ = true;
  return found;
}

}  // namespace qfx
