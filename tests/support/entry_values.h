#ifndef QFX_TESTS_SUPPORT_ENTRY_VALUES_H_
#define QFX_TESTS_SUPPORT_ENTRY_VALUES_H_

#include <cstdint>

#include "store/dir_file.h"
#include "store/file_entry.h"

namespace qfx {

// Entries as values, for tests; the passes decode into one entry they reuse.

inline FileEntry DecodeFileEntry(const uint8_t* record) {
  FileEntry entry;
  DecodeFileEntry(record, &entry);
  return entry;
}

inline FileEntry ReadEntry(DirFile& file, int32_t n) {
  FileEntry entry;
  file.ReadEntry(n, &entry);
  return entry;
}

}  // namespace qfx

#endif
