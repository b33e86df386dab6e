#ifndef QFX_PLATFORM_REAL_DISK_H_
#define QFX_PLATFORM_REAL_DISK_H_

#include <memory>

#include "platform/disk.h"
#include "platform/dos_path.h"

namespace qfx {

// The Linux file system, with DOS paths mapped through drive variables and
// names resolved regardless of case. A relative Linux path is taken from
// `base` (the current directory when empty): the program never changes
// its current directory, so a board named on the command line is reached
// this way.
class RealDisk : public DiskInterface {
 public:
  explicit RealDisk(DriveMap drives = EnvironmentDriveMap(), std::string base = "")
      : drives_(std::move(drives)),
        base_(std::move(base)),
        failure_(std::make_shared<std::optional<DiskFailure>>()) {}

  std::optional<FoundFile> FindFile(const std::string& path) override;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int Remove(const std::string& path) override;
  std::optional<std::string> NativePath(const std::string& path) override;
  int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) override;
  int ListFileNames(const std::string& dir_path,
                    const std::function<void(std::string_view)>& visit) override;
  int Rename(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string& dir_path) override;
  std::optional<std::string> MappedPath(const std::string& path) override;
  std::optional<DiskFailure> LastFailure() override { return *failure_; }

 private:
  // The DOS path translated and taken from the base; nullopt for an
  // unmapped drive.
  std::optional<std::string> Translate(const std::string& path) const;
  int AdoptOpened(int fd, bool writing, const std::string& path, const std::string& native,
                  std::unique_ptr<File>* file);
  // Notes a failure and returns its DOS error number.
  int Failed(int error, const std::string& path, const std::string& native, int system_error);

  DriveMap drives_;
  std::string base_;
  // Shared with the open files, whose reads and writes fail later.
  std::shared_ptr<std::optional<DiskFailure>> failure_;
};

}  // namespace qfx

#endif
