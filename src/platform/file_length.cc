#include "platform/file_length.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/fast_paths.h"

namespace qfx {

bool OpenFileLength(int fd, int64_t* length) {
  // The length alone: a stat that reports the times makes the kernel stamp
  // each later write finely, an inode update per record written.
  if (FastPathOn("statx-size")) {
    struct statx st;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_SIZE, &st) == 0) {
      *length = static_cast<int64_t>(st.stx_size);
      return true;
    }
    // A kernel or sandbox without statx has the whole stat.
    if (errno != ENOSYS) return false;
  }
  struct stat full;
  if (::fstat(fd, &full) != 0) return false;
  *length = full.st_size;
  return true;
}

}  // namespace qfx
