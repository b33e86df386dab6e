#include "support/scratch_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace qfx {

namespace {

// Gives `to` the access and modification times of `from`, links their own.
void CopyDates(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + from.string());
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot date " + to.string());
}

}  // namespace

ScratchDir::ScratchDir() {
  if (!ok()) throw std::runtime_error("mkdtemp failed");
}

void ScratchDir::CopyFrom(const std::string& dir) const {
  namespace fs = std::filesystem;
  fs::copy(dir, path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // With the dates of what was copied, as a copy of a board keeps them:
  // toss and refresh order and judge files by them. Folders last, deepest
  // first, since what is put in a folder dates it.
  std::vector<fs::path> folders;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(dir)) {
    if (item.is_directory() && !item.is_symlink()) {
      folders.push_back(item.path());
      continue;
    }
    CopyDates(item.path(), path() / fs::relative(item.path(), dir));
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    CopyDates(*it, path() / fs::relative(*it, dir));
  CopyDates(dir, path());
}

// For "DATA/SUB" the loop makes DATA, then DATA/SUB, and stops at position 9. An existing parent
// only makes its mkdir fail, which is ignored.
std::string ScratchDir::MakeDir(const std::string& relative) const {
  std::string full = path();
  size_t pos = 0;
  while (pos <= relative.size()) {
    size_t slash = relative.find('/', pos);
    if (slash == std::string::npos) slash = relative.size();
    full += "/" + relative.substr(pos, slash - pos);
    ::mkdir(full.c_str(), 0755);
    pos = slash + 1;
  }
  return full;
}

ScopedChdir::ScopedChdir(const std::string& dir) {
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) throw std::runtime_error("getcwd failed");
  previous_ = here;
  if (::chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
}

ScopedChdir::~ScopedChdir() {
  // A destructor must not throw, so failure is only printed.
  if (::chdir(previous_.c_str()) != 0) std::perror("chdir back");
}

}  // namespace qfx
