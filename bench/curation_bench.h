#ifndef QFX_BENCH_CURATION_BENCH_H_
#define QFX_BENCH_CURATION_BENCH_H_

#include <string>
#include <vector>

#include "runner.h"

namespace qfx::bench {

// qfx remove of 1,000 records spread over area BIG, and qfx sort of all
// of it by name reversed, each against cp of BIG.DIR and a sync of the
// copy: the journal copy and the write in place cost about two of those.
std::vector<Measured> CompareRemove(const std::string& qfx, const std::string& data, int runs,
                                    const std::string& log);
std::vector<Measured> CompareSort(const std::string& qfx, const std::string& data, int runs,
                                  const std::string& log);

}  // namespace qfx::bench

#endif
