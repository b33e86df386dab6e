#ifndef QFX_BENCH_TOSS_BENCH_H_
#define QFX_BENCH_TOSS_BENCH_H_

// The toss benchmark: its board, written by qfx-bench-data, and its rows,
// timed by qfx-bench.
//
//   toss/                  board of area ECHO, an empty directory file and VERBOSE.DAT
//     TOSS-STAMP           the generator's version and size; a match skips generation
//     QFX-TIC.CFG          INBOUND IN, the echo BENCH_ECHO to ECHO by user 1, Sysop
//     pristine/IN/         1,000 ZIPs with a FILE_ID.DIZ each and their TICs
//     pristine/FILES.BBS   the same ZIPs, listed with the same descriptions
//
// Before each run the board is set anew: the TICs and ZIPs in IN/ for toss,
// the ZIPs and FILES.BBS in FILES/ECHO/ for add.

#include <string>
#include <vector>

#include "runner.h"

namespace qfx::bench {

inline constexpr int kTossFiles = 1000;
inline constexpr const char* kTossArea = "ECHO";
inline constexpr const char* kTossStamp = "qfx-bench-data toss 1 files=1000";

// Writes data/toss unless its stamp matches.
void WriteTossBoard(const std::string& data);

// Times `qfx toss` against `qfx add /q` of the same files into the same
// area; runs 0 means the row's own number.
std::vector<Verdict> RunTossBenchmarks(const std::string& qfx, const std::string& data, int runs,
                                       const std::string& error_log);

}  // namespace qfx::bench

#endif
