#ifndef QFX_TESTS_SUPPORT_CRASH_DISK_H_
#define QFX_TESTS_SUPPORT_CRASH_DISK_H_

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace qfx {

// A disk that knows what a power cut would leave, in the manner of LevelDB's
// fault-injection Env. It passes every call on to a real disk and keeps
// apart what was made durable from what was only done: a file's bytes count
// as they were at its last sync, and a directory entry (a file created,
// removed or renamed) as it was at the last sync of its directory. Files and
// entries it has not touched count as durable as they are.
//
// CutAfter(n) loses the power after the nth change (a write, a truncation,
// a file sync, a create, a remove, a rename, a directory sync or made):
// every later change fails,
// as it would on a machine that is off, and the run stops. PowerCut() then
// puts the files back to their durable state, so the next run sees what a
// rebooted machine would.
class CrashDisk : public DiskInterface {
 public:
  explicit CrashDisk(DiskInterface& inner) : inner_(inner) {}
  ~CrashDisk() override;

  void CutAfter(int64_t changes) { cut_after_ = changes; }
  // Changes made so far (failed ones after the cut not counted).
  int64_t changes() const { return changes_; }
  bool power_lost() const { return power_lost_; }
  // The change that each count stands for, for messages: "write DIRS\GAMES.DIR".
  const std::vector<std::string>& log() const { return log_; }

  // Drops everything not durable. Files whose host path contains
  // `written_back` keep their bytes as last written (the kernel may write
  // a file back before it is synced), not as last synced.
  void PowerCut(const std::string& written_back = "");

  std::optional<FoundFile> FindFile(const std::string& path) override;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int Remove(const std::string& path) override;
  std::optional<std::string> NativePath(const std::string& path) override;
  std::optional<std::string> MappedPath(const std::string& path) override {
    return inner_.MappedPath(path);
  }
  std::optional<DiskFailure> LastFailure() override { return inner_.LastFailure(); }
  int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) override;
  int ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) override {
    return inner_.ListEntries(dir_path, entries);
  }
  int SyncDirectory(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  EntryKind KindOfItself(const std::string& path) override { return inner_.KindOfItself(path); }
  // A change of its own; the directory made is durable at once.
  int MakeDirectory(const std::string& path, bool* made) override;

 private:
  friend class CrashFile;

  // Counts a change; false when the power is already off.
  bool Change(const std::string& what);
  // The host path of a DOS path that names a file now; remembered.
  std::optional<std::string> HostOf(const std::string& path);
  // Notes the durable state of a host path before its first change.
  void Track(const std::string& host);
  // Notes a host path that did not exist before a change made it.
  void TrackNew(const std::string& host);
  void NoteSynced(int fd);
  // Keeps the file at a host path open while this disk lives, so that its
  // inode, once unlinked, is not numbered again for a file made later.
  void Hold(const std::string& host);

  DiskInterface& inner_;
  int64_t cut_after_ = -1;
  int64_t changes_ = 0;
  bool power_lost_ = false;
  std::vector<std::string> log_;
  std::map<std::string, std::string> host_of_;  // DOS path -> host path
  // Host path -> the inode durable there (nullopt: no entry).
  std::map<std::string, std::optional<ino_t>> durable_entry_;
  // Inode -> its bytes as last synced (or as first seen), and its
  // modification time then: a power cut changes no file's date.
  std::map<ino_t, std::string> synced_bytes_;
  std::map<ino_t, struct timespec> synced_times_;
  std::set<ino_t> known_;
  std::vector<int> held_;
};

}  // namespace qfx

#endif
