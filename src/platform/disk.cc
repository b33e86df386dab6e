/*
 * Supplies the default directory search, which joins its prefix to each name and asks the disk's
 * own FindFile.
 */
#include "platform/disk.h"

#include "platform/dos_path.h"

namespace qfx {

namespace {

// Each name found by its whole path.
class PathSearch : public DirectorySearch {
 public:
  PathSearch(DiskInterface& disk, std::string prefix) : disk_(disk), prefix_(std::move(prefix)) {}
  std::optional<FoundFile> Find(const std::string& name) override {
    return disk_.FindFile(JoinDosPath(prefix_, name));
  }

 private:
  DiskInterface& disk_;
  std::string prefix_;
};

}  // namespace

// The search keeps a reference to this disk, so the disk must outlive it.
std::unique_ptr<DirectorySearch> DiskInterface::SearchDirectory(const std::string& prefix) {
  return std::make_unique<PathSearch>(*this, prefix);
}

}  // namespace qfx
