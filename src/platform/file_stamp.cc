/*
 * Reads file times and the clock on one scale, nanoseconds since the epoch, so that the two can be
 * compared.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>
#include <time.h>

namespace qfx {

std::optional<FileStamp> StampOf(const std::string& native_path) {
  struct stat st;
  // A failed stat and a directory both give nullopt.
  if (::stat(native_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<int64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int64_t NowNs() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace qfx
