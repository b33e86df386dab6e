#ifndef QFX_BENCH_EXPORT_BENCH_H_
#define QFX_BENCH_EXPORT_BENCH_H_

#include <string>
#include <vector>

#include "runner.h"

namespace qfx::bench {

// The art board, written by qfx-bench-data:
//
//   art/                   board of area ART: kArtRecords records whose every text holds
//     ART-STAMP            CP437 box art and ANSI colour sequences (3 to 6 long lines),
//     FILES/ART/           most of their files, named in lower case
inline constexpr int kArtRecords = 32767;
inline constexpr const char* kArtArea = "ART";
inline constexpr const char* kArtStamp = "qfx-bench-data art 2 records=32767";

// Writes data/art unless its stamp matches.
void WriteArtBoard(const std::string& data);

// qfx export of the 32,767-record area BIG (long descriptions), as JSON
// and as a site, and of the art board, as JSON, a text list and a site,
// each side by side with qfx list of that area in one run: the time ratios
// (targets 3x and 4x; on the art board 2.5x and 3.5x) and the peak memory
// (under 8 MiB). A site is also timed against the sync floor: its files
// written, each synced and renamed, and nothing else (qfx-bench-sync).
std::vector<Verdict> ExportBenchmarks(const std::string& qfx, const std::string& data, int runs,
                                      const std::string& error_log);

}  // namespace qfx::bench

#endif
