#ifndef QFX_TESTS_SUPPORT_FAULTY_DISK_H_
#define QFX_TESTS_SUPPORT_FAULTY_DISK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace qfx {

// The file operations a FaultyDisk counts, in the order they happen.
enum class DiskOp {
  kFind,        // DiskInterface::FindFile
  kOpen,        // DiskInterface::Open, every mode (create and append included)
  kSize,        // File::Size
  kRead,        // File::Read
  kWrite,       // File::Write
  kClose,       // File::Close
  kRemove,      // DiskInterface::Remove
  kNativePath,  // DiskInterface::NativePath
  kList,        // DiskInterface::ListDirectory
  kSync,        // File::Sync
  kRename,      // DiskInterface::Rename (logged under its source)
  kSyncDir,     // DiskInterface::SyncDirectory
  kTruncate,    // File::Truncate
};

// "find", "open", ... as used in the log.
const char* DiskOpName(DiskOp op);

// How the chosen operation fails.
enum class FaultKind {
  kOpenError,    // open/create returns `error` (2, 3, 4 or 5); no file
  kSizeError,    // size returns 100
  kReadError,    // read returns 100 and reports nothing read; the buffer is spoilt
  kShortRead,    // read reports fewer bytes than asked, with no error; the buffer
                 // past them is spoilt
  kWriteError,   // write returns 101; nothing written
  kShortWrite,   // write stores `bytes` (default half) of the data, then returns 101
  kSeekError,    // read or write returns 100 or 101 as a failed positioning; nothing transferred
  kCloseError,   // close releases the file and returns `error` (default 5)
  kRemoveError,  // remove leaves the file and returns 5
  kNotFound,     // find or native-path reports no file
  kSyncError,    // sync returns 101; nothing more reaches the disk
  kRenameError,  // rename leaves both names as they were and returns 5
};

struct Fault {
  FaultKind kind;
  // kOpenError, kCloseError: the DOS error returned (0: 5).
  int error = 0;
  // kShortRead: bytes reported (default half of what the real read gave).
  // kShortWrite: bytes really written (default half of those asked).
  std::optional<size_t> bytes;

  static Fault Open(int error) { return {FaultKind::kOpenError, error, std::nullopt}; }
  static Fault Of(FaultKind kind) { return {kind, 0, std::nullopt}; }
};

// Every fault that fits an operation, the most ordinary first.
std::vector<Fault> FaultsFor(DiskOp op);
// Whether `fault` can be injected into an operation of kind `op`.
bool FaultFits(DiskOp op, const Fault& fault);

struct DiskEvent {
  DiskOp op;
  std::string path;     // the DOS path as the program formed it
  int64_t offset = -1;  // where a read or write began; -1 for the others
  bool faulted = false;
};

// "read DATA\VERBOSE.DAT", with " (failed)" when the fault was injected there.
std::string Describe(const DiskEvent& event);

// A DiskInterface that passes every operation on to another one (normally a
// RealDisk), counts and logs each one, and can make one chosen operation fail.
// With no fault planned it is the recording double: the log shows what a run
// asked of the disk and where it wrote.
// Files it opens are wrapped the same way and must not outlive it.
//
// A fault sweep: run once to learn count(), then for each ordinal i from 1
// to that count run again on a fresh fixture with FailAt(i).
class FaultyDisk : public DiskInterface {
 public:
  explicit FaultyDisk(DiskInterface& inner) : inner_(inner) {}

  // Fails the operation numbered `ordinal` (counted from 1 over every kind),
  // with the first fault of FaultsFor unless one is given.
  void FailAt(int64_t ordinal, std::optional<Fault> fault = std::nullopt);
  // Fails the nth (from 1) operation of kind `op` whose path contains
  // `path_part`.
  void FailNth(DiskOp op, std::string_view path_part, int nth,
               std::optional<Fault> fault = std::nullopt);

  // The program is killed before operation `ordinal`: that one and every
  // later one fail and change nothing, as if the process were gone.
  void StopAt(int64_t ordinal);
  bool stopped() const { return stop_at_ > 0 && count() >= stop_at_; }

  // Operations so far.
  int64_t count() const { return static_cast<int64_t>(log_.size()); }
  const std::vector<DiskEvent>& log() const { return log_; }
  // Operations of kind `op` whose path contains `path_part`.
  int CountOf(DiskOp op, std::string_view path_part = "") const;
  // "find PATH", "open PATH", ... for the calls on the disk itself (not on
  // its files), in order.
  std::vector<std::string> DiskCalls() const;
  // Where the writes to files whose path contains `path_part` began, in order.
  std::vector<int64_t> WriteOffsetsIn(std::string_view path_part) const;
  // Whether the planned fault has been injected.
  bool fired() const { return fired_; }
  // The whole log, one operation a line.
  std::string LogText() const;

  std::optional<FoundFile> FindFile(const std::string& path) override;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int Remove(const std::string& path) override;
  std::optional<std::string> NativePath(const std::string& path) override;
  int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) override;
  // Counted as a listing.
  int ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) override;
  // Counted as operations of their own.
  int Rename(const std::string& from, const std::string& to) override;
  int SyncDirectory(const std::string& path) override;
  // Passed on, not counted.
  EntryKind KindOfItself(const std::string& path) override { return inner_.KindOfItself(path); }
  int MakeDirectory(const std::string& path, bool* made) override {
    return inner_.MakeDirectory(path, made);
  }

 private:
  friend class FaultyFile;

  // Logs one operation; returns the fault to inject into it, if any.
  std::optional<Fault> Record(DiskOp op, const std::string& path, int64_t offset = -1);

  struct Plan {
    int64_t ordinal = 0;  // 0: by kind and path instead
    DiskOp op = DiskOp::kOpen;
    std::string path_part;
    int nth = 0;
    std::optional<Fault> fault;
  };

  DiskInterface& inner_;
  std::vector<DiskEvent> log_;
  std::optional<Plan> plan_;
  int seen_of_kind_ = 0;
  bool fired_ = false;
  int64_t stop_at_ = 0;
};

}  // namespace qfx

#endif
