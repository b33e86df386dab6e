#ifndef QFX_BENCH_PACK_CHECK_H_
#define QFX_BENCH_PACK_CHECK_H_

#include <string>
#include <vector>

#include "runner.h"

namespace qfx::bench {

// The pack board under DATA/pack (written once, kept by its STAMP): a
// VERBOSE.DAT of 100 MB whose texts are referenced by 300,000 records in
// ten directory files, every other text referenced by none. pristine/
// holds the files pack changes, copied back before every run.
void WritePackBoard(const std::string& data);

// qfx pack of that board against cp of its files on the same file system.
std::vector<Measured> ComparePack(const std::string& qfx, const std::string& data, int runs,
                                  const std::string& log);
// qfx check of area BIG against qfx list of it and ls -f of its directory,
// one after the other.
std::vector<Measured> CompareCheck(const std::string& qfx, const std::string& data, int runs,
                                   const std::string& log);

}  // namespace qfx::bench

#endif
