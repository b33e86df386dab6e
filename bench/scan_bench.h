#ifndef QFX_BENCH_SCAN_BENCH_H_
#define QFX_BENCH_SCAN_BENCH_H_

// The scan benchmarks: their board, written by qfx-bench-data, and their
// rows, timed by qfx-bench.
//
//   scan/                  board of area SCAN: 32,767 files in FILES/SCAN/,
//     SCAN-STAMP           all but 1,000 of them with a record in DIRS/SCAN.DIR
//     pristine/SCAN.DIR    copied back before every run
//
// The ZIP scan uses the zips/ board of layout.h, its directory file emptied.

#include <string>
#include <vector>

#include "runner.h"

namespace qfx::bench {

inline constexpr int kScanFiles = 32767;
inline constexpr int kScanUnrecorded = 1000;
inline constexpr const char* kScanArea = "SCAN";
inline constexpr const char* kScanStamp = "qfx-bench-data scan 1 files=32767 new=1000";

// Writes data/scan unless its stamp matches.
void WriteScanBoard(const std::string& data);

// Times `qfx scan` against its baselines; runs 0 means each row's own number.
std::vector<Verdict> RunScanBenchmarks(const std::string& qfx, const std::string& data, int runs,
                                       const std::string& error_log);

}  // namespace qfx::bench

#endif
