#ifndef QFX_PLATFORM_FILE_STAMP_H_
#define QFX_PLATFORM_FILE_STAMP_H_

#include <cstdint>
#include <optional>
#include <string>

namespace qfx {

// What tells whether a file has changed since it was last read: its size
// and its modification time to the nanosecond.
struct FileStamp {
  int64_t size = 0;
  int64_t mtime_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the regular file at a Linux path (links followed); nullopt
// for anything else.
std::optional<FileStamp> StampOf(const std::string& native_path);

// The time now, in the nanoseconds of a stamp.
int64_t NowNs();

}  // namespace qfx

#endif
