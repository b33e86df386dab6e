#ifndef QFX_PLATFORM_REAL_DISK_H_
#define QFX_PLATFORM_REAL_DISK_H_

#include "platform/disk.h"
#include "platform/dos_path.h"

namespace qfx {

// How long a lock held by another program is waited for: QFX_LOCK_TIMEOUT
// seconds (0: not at all), else 60.
int EnvironmentLockSeconds();

// The host file system, with DOS paths mapped through drive variables and
// names resolved regardless of case.
//
// A drive with no mapping is a setup mistake, not a missing file: every
// call on a path of such a drive ends the run with 3 (RunError), its
// detail naming the variable to set.
class RealDisk : public DiskInterface {
 public:
  static constexpr int kDefaultLockSeconds = 60;

  explicit RealDisk(DriveMap drives = EnvironmentDriveMap(),
                    int lock_seconds = EnvironmentLockSeconds())
      : drives_(std::move(drives)), lock_seconds_(lock_seconds) {}

  std::optional<FoundFile> FindFile(const std::string& path) override;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int Remove(const std::string& path) override;
  std::optional<std::string> HostPath(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) override;

 private:
  // The host path of `path`; ends the run for an unmapped drive, naming
  // `operation` as the failed one.
  std::string Map(const std::string& path, const char* operation);

  DriveMap drives_;
  int lock_seconds_;
};

}  // namespace qfx

#endif
