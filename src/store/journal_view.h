#ifndef QFX_STORE_JOURNAL_VIEW_H_
#define QFX_STORE_JOURNAL_VIEW_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "store/host_settings.h"
#include "store/redo_journal.h"

namespace qfx {

// The board as a whole journal leaves it, for a run that may not make the
// journal's changes (one that only reads, a dry run): a file the journal
// changes reads as the replay would leave it, its changes made as it is
// read, and can be written no more. Every other call passes through, and
// until Show is called nothing differs from the disk below.
class JournalView : public DiskInterface {
 public:
  explicit JournalView(DiskInterface& below);
  ~JournalView() override;

  // Shows the changes of `plan`, read from `journal` (kept open), from now on.
  void Show(const HostSettings& settings, std::unique_ptr<File> journal, std::string journal_path,
            JournalPlan plan);
  bool showing() const { return journal_ != nullptr; }

  std::optional<FoundFile> FindFile(const std::string& path) override {
    return below_.FindFile(path);
  }
  std::unique_ptr<DirectorySearch> SearchDirectory(const std::string& prefix) override {
    return below_.SearchDirectory(prefix);
  }
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  int Remove(const std::string& path) override { return below_.Remove(path); }
  std::optional<std::string> NativePath(const std::string& path) override {
    return below_.NativePath(path);
  }
  int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) override {
    return below_.ListDirectory(dir_path, entries);
  }
  int ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) override {
    return below_.ListEntries(dir_path, entries);
  }
  int ListFileNames(const std::string& dir_path,
                    const std::function<void(std::string_view)>& visit) override {
    return below_.ListFileNames(dir_path, visit);
  }
  EntryKind KindOf(const std::string& path) override { return below_.KindOf(path); }
  EntryKind KindOfItself(const std::string& path) override { return below_.KindOfItself(path); }
  int MakeDirectory(const std::string& path, bool* made) override {
    return below_.MakeDirectory(path, made);
  }
  int SyncDirectory(const std::string& path) override { return below_.SyncDirectory(path); }
  int Rename(const std::string& from, const std::string& to) override {
    return below_.Rename(from, to);
  }
  int RenameToFreeName(const std::string& from, const std::string& to) override {
    return below_.RenameToFreeName(from, to);
  }
  std::optional<std::string> MappedPath(const std::string& path) override {
    return below_.MappedPath(path);
  }
  std::optional<DiskFailure> LastFailure() override { return below_.LastFailure(); }

  struct Target;

 private:
  DiskInterface& below_;
  std::unique_ptr<File> journal_;
  std::string journal_path_;
  JournalPlan plan_;
  std::vector<std::unique_ptr<Target>> targets_;
};

}  // namespace qfx

#endif
