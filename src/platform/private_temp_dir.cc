#include "platform/private_temp_dir.h"

#include <dirent.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace qfx {

namespace {

constexpr std::string_view kPrefix = "qfx-";
constexpr size_t kUniqueLength = 6;  // the XXXXXX of mkdtemp

int OpenUpDirectory(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR) ::chmod(path, 0700);
  return 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

void RemoveTree(const std::string& path) {
  // A child may leave directories it made without write permission.
  ::nftw(path.c_str(), OpenUpDirectory, 16, FTW_PHYS);
  // Depth first, links not followed: only what lies inside is removed.
  ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempBase() {
  const char* base = std::getenv("TMPDIR");
  return (base != nullptr && *base != '\0') ? base : "/tmp";
}

// The owner's process id of a name "qfx-PID-XXXXXX"; 0 for any other name.
pid_t OwnerOf(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
  name.remove_prefix(kPrefix.size());
  size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != kUniqueLength)
    return 0;
  pid_t pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Removes the private directories that runs killed outright (SIGKILL, a
// crash) left behind: ours by name and owner, their process gone.
void SweepAbandoned(const std::string& base) {
  DIR* dir = ::opendir(base.c_str());
  if (dir == nullptr) return;
  while (struct dirent* entry = ::readdir(dir)) {
    pid_t owner = OwnerOf(entry->d_name);
    if (owner <= 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    std::string path = base + "/" + entry->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    RemoveTree(path);
  }
  ::closedir(dir);
}

}  // namespace

PrivateTempDir::PrivateTempDir() {
  std::string base = TempBase();
  static std::atomic<bool> swept{false};
  if (!swept.exchange(true)) SweepAbandoned(base);
  // The owner's process id in the name tells a later run whether the
  // directory is abandoned.
  std::string pattern = base + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

PrivateTempDir::~PrivateTempDir() {
  if (path_.empty()) return;
  RemoveTree(path_);
}

}  // namespace qfx
