#ifndef QFX_BENCH_FILES_H_
#define QFX_BENCH_FILES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "store/file_entry.h"

// Looks at what a run left behind. Files are read in 64 KiB pieces: this
// process stays small, since a child's peak memory counts what its parent
// holds when it forks.
namespace qfx::bench {

// The size of a file; -1 when it is not there.
int64_t SizeOf(const std::string& path);

// Record n of a directory file; nullopt past its end.
std::optional<FileEntry> EntryAt(const std::string& path, int64_t n);

// Whole records in a directory file; 0 when it is not there.
int64_t EntryCount(const std::string& path);

bool SameBytes(const std::string& a, const std::string& b);
bool FileContains(const std::string& path, const std::string& needle);
int64_t LinesContaining(const std::string& path, const std::string& needle);

// Whether `program` is an executable in a directory of PATH.
bool OnPath(const std::string& program);

}  // namespace qfx::bench

#endif  // QFX_BENCH_FILES_H_
