#ifndef QFX_ARCHIVE_READ_AT_H_
#define QFX_ARCHIVE_READ_AT_H_

#include <cstddef>
#include <cstdint>

#include "platform/disk.h"
#include "platform/dos_error.h"

namespace qfx {

// Reads exactly `n` bytes at `offset`: false when the read fails or the
// file ends first, which to a header reader is the same damage.
inline bool ReadAt(File& file, int64_t offset, void* buffer, size_t n) {
  size_t done = 0;
  return file.Read(offset, buffer, n, &done) == kDosOk && done == n;
}

}  // namespace qfx

#endif
