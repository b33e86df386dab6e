/*
 * Gives a test its own directory to fill and a scoped way to work inside one, with setup failures
 * thrown as exceptions.
 */
#include "support/scratch_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qfx {

ScratchDir::ScratchDir() {
  if (!ok()) throw std::runtime_error("mkdtemp failed");
}

void ScratchDir::CopyFrom(const std::string& dir) const {
  std::filesystem::copy(
      dir, path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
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
