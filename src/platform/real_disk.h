#ifndef QFX_PLATFORM_REAL_DISK_H_
#define QFX_PLATFORM_REAL_DISK_H_

#include "platform/disk.h"
#include "platform/dos_path.h"

namespace qfx {

// The Linux file system, with DOS paths mapped through drive variables and
// names resolved regardless of case.
class RealDisk : public DiskInterface {
 public:
  explicit RealDisk(DriveMap drives = EnvironmentDriveMap()) : drives_(std::move(drives)) {}

  std::optional<FoundFile> FindFile(const std::string& path) override;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int Remove(const std::string& path) override;
  std::optional<std::string> NativePath(const std::string& path) override;
  int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) override;
  int ListFileNames(const std::string& dir_path,
                    const std::function<void(std::string_view)>& visit) override;
  int Rename(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string& dir_path) override;

 private:
  DriveMap drives_;
};

}  // namespace qfx

#endif
