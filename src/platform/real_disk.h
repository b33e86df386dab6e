#ifndef QFX_PLATFORM_REAL_DISK_H_
#define QFX_PLATFORM_REAL_DISK_H_

#include <memory>

#include "platform/disk.h"
#include "platform/dos_path.h"

namespace qfx {

// How long a lock held by another program is waited for: QFX_LOCK_TIMEOUT
// seconds (0: not at all), else 60.
int EnvironmentLockSeconds();

// The Linux file system, with DOS paths mapped through drive variables and
// names resolved regardless of case. A relative Linux path is taken from
// `base` (the current directory when empty): the program never changes
// its current directory, so a board named on the command line is reached
// this way.
//
// A drive with no mapping is a setup mistake, not a missing file: every
// call on a path of such a drive (but MappedPath, which is for people)
// ends the run with 3 (RunError), its detail naming the variable to set.
class RealDisk : public DiskInterface {
 public:
  static constexpr int kDefaultLockSeconds = 60;

  explicit RealDisk(DriveMap drives = EnvironmentDriveMap(), std::string base = "",
                    int lock_seconds = EnvironmentLockSeconds())
      : drives_(std::move(drives)),
        base_(std::move(base)),
        lock_seconds_(lock_seconds),
        failure_(std::make_shared<std::optional<DiskFailure>>()) {}

  std::optional<FoundFile> FindFile(const std::string& path) override;
  std::unique_ptr<DirectorySearch> SearchDirectory(const std::string& prefix) override;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int Remove(const std::string& path) override;
  std::optional<std::string> NativePath(const std::string& path) override;
  int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) override;
  int ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) override;
  int ListFileNames(const std::string& dir_path,
                    const std::function<void(std::string_view)>& visit) override;
  int SyncDirectory(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameToFreeName(const std::string& from, const std::string& to) override;
  EntryKind KindOf(const std::string& path) override;
  EntryKind KindOfItself(const std::string& path) override;
  int MakeDirectory(const std::string& path, bool* made) override;
  std::optional<std::string> MappedPath(const std::string& path) override;
  std::optional<DiskFailure> LastFailure() override { return *failure_; }

 private:
  // The DOS path translated and taken from the base; nullopt for an
  // unmapped drive.
  std::optional<std::string> Translate(const std::string& path) const;
  // Translate for an operation on the board: an unmapped drive ends the
  // run, naming `operation` as the one that failed.
  std::string Map(const std::string& path, const char* operation) const;
  int AdoptOpened(int fd, int open_flags, bool writing, const std::string& path,
                  const std::string& native, std::unique_ptr<File>* file);
  // Notes a failure and returns its DOS error number.
  int Failed(int error, const std::string& path, const std::string& native, int system_error);

  DriveMap drives_;
  std::string base_;
  int lock_seconds_;
  // Shared with the open files, whose reads and writes fail later.
  std::shared_ptr<std::optional<DiskFailure>> failure_;
};

}  // namespace qfx

#endif
