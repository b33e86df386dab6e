#ifndef QFX_BENCH_EXPORT_BENCH_H_
#define QFX_BENCH_EXPORT_BENCH_H_

#include <string>
#include <vector>

#include "runner.h"

namespace qfx::bench {

// qfx export of the 32,767-record area BIG (long descriptions), as JSON
// and as a site, each side by side with qfx list of that area in one run:
// the time ratios (targets 3x and 4x) and the peak memory (under 8 MiB).
std::vector<Verdict> ExportBenchmarks(const std::string& qfx, const std::string& big_dir, int runs,
                                      const std::string& error_log);

}  // namespace qfx::bench

#endif
