#include "platform/private_temp_dir.h"

#include <ftw.h>
#include <sys/stat.h>

#include <cstdlib>

namespace qfx {

namespace {

int OpenUpDirectory(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR) ::chmod(path, 0700);
  return 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

}  // namespace

PrivateTempDir::PrivateTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
  pattern += "/qfx-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

PrivateTempDir::~PrivateTempDir() {
  if (path_.empty()) return;
  // A child may leave directories it made without write permission.
  ::nftw(path_.c_str(), OpenUpDirectory, 16, FTW_PHYS);
  // Depth first, links not followed: only what lies inside is removed.
  ::nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace qfx
