#ifndef QFX_PLATFORM_OVERLAY_DISK_H_
#define QFX_PLATFORM_OVERLAY_DISK_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace qfx {

// A disk for dry runs: every read goes to the disk below, every change is
// kept in memory and shown to the later reads of the same run, and nothing
// below is ever written, created or removed. Files are opened below in
// their own mode, so a run meets the errors a real one would (a read-only
// file, a missing directory) without changing anything.
class OverlayDisk : public DiskInterface {
 public:
  explicit OverlayDisk(DiskInterface& below);
  ~OverlayDisk() override;

  std::optional<FoundFile> FindFile(const std::string& path) override;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int Remove(const std::string& path) override;
  std::optional<std::string> NativePath(const std::string& path) override;
  // Kept in memory like any change: `to` then reads as `from` did (the
  // same bytes below and pieces, never a copy of them).
  int Rename(const std::string& from, const std::string& to) override;
  // Nothing below is changed, so nothing is to be made durable.
  int SyncDirectory(const std::string& /*path*/) override { return 0; }
  // The listing below, with the files this run removed left out and those
  // it created or wrote as they now are.
  int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) override;
  // The entries below, the files among them as ListDirectory tells them.
  int ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) override;
  // The kind below, or what this run made of the place.
  EntryKind KindOf(const std::string& path) override;
  // Kept in memory: the directory is then there for the rest of the run.
  int MakeDirectory(const std::string& path, bool* made) override;
  // The names below as they are while the run has changed no file.
  int ListFileNames(const std::string& dir_path,
                    const std::function<void(std::string_view)>& visit) override;
  std::optional<std::string> MappedPath(const std::string& path) override {
    return below_.MappedPath(path);
  }
  std::optional<DiskFailure> LastFailure() override { return below_.LastFailure(); }

  // What the run would have changed in one file.
  struct Change {
    enum Kind {
      kCreated,   // did not exist; would hold final_size bytes
      kReplaced,  // existed and was written anew (emptied, then written)
      kModified,  // existed; bytes rewritten in place and/or appended
      kDeleted,   // existed and would be removed
      // A directory that would be made.
      kMadeDirectory,
    };
    Kind kind;
    std::string path;                        // as the program formed it
    std::optional<std::string> native_path;  // where it is on the host
    int64_t original_size = 0;
    int64_t final_size = 0;
    // kModified: the ranges of the original bytes whose content would
    // differ, as [offset, offset + length), in order and apart.
    std::vector<std::pair<int64_t, int64_t>> changed;
  };
  // Every file with a change that would remain, in the order first touched;
  // a file created and removed again, or written with what it held, is none.
  std::vector<Change> Changes();

  struct State;

 private:
  // The state of a file this run has written or removed; nullptr when none.
  State* Find(const std::string& path);
  // The state of a file, made from the file below when there is none yet;
  // nullptr when the file below cannot be measured.
  State* Touch(const std::string& path);
  std::string Key(const std::string& path);

  DiskInterface& below_;
  std::map<std::string, std::unique_ptr<State>> states_;
  std::vector<State*> order_;
  // The directories made, by key, as Changes gives them.
  std::map<std::string, Change> made_directories_;
};

}  // namespace qfx

#endif
