#ifndef QFX_TESTS_SUPPORT_FORWARDING_DISK_H_
#define QFX_TESTS_SUPPORT_FORWARDING_DISK_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace qfx {
namespace testkit {

// Passes every call on to another disk; derive and override the call a
// test wants to break in a way FaultyDisk has no fault for. To watch or
// count calls, use FaultyDisk with no fault planned.
class ForwardingDisk : public DiskInterface {
 public:
  explicit ForwardingDisk(DiskInterface& inner) : inner_(inner) {}
  std::optional<FoundFile> FindFile(const std::string& path) override {
    return inner_.FindFile(path);
  }
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return inner_.Open(path, mode, file);
  }
  int Remove(const std::string& path) override { return inner_.Remove(path); }
  std::optional<std::string> NativePath(const std::string& path) override {
    return inner_.NativePath(path);
  }
  int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) override {
    return inner_.ListDirectory(dir_path, entries);
  }
  int ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) override {
    return inner_.ListEntries(dir_path, entries);
  }
  std::optional<std::string> MappedPath(const std::string& path) override {
    return inner_.MappedPath(path);
  }
  std::optional<DiskFailure> LastFailure() override { return inner_.LastFailure(); }
  int SyncDirectory(const std::string& path) override { return inner_.SyncDirectory(path); }
  int Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  EntryKind KindOfItself(const std::string& path) override { return inner_.KindOfItself(path); }
  int MakeDirectory(const std::string& path, bool* made) override {
    return inner_.MakeDirectory(path, made);
  }

 protected:
  DiskInterface& inner_;
};

}  // namespace testkit
}  // namespace qfx

#endif
