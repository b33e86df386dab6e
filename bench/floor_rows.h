#ifndef QFX_BENCH_FLOOR_ROWS_H_
#define QFX_BENCH_FLOOR_ROWS_H_

#include <functional>
#include <string>
#include <vector>

#include "runner.h"

namespace qfx::bench {

struct FloorSetup {
  std::string qfx;
  std::string data;
  int runs = 0;  // 0: each row's own number
  std::string error_log;
  std::function<bool(const std::string&)> wanted;
};

// The rows that measure list, add and refresh of an area of short records
// against the least work each must do, all in the same run:
//
//   floor-list     qfx list to /dev/null           against cat of that listing
//   floor-add      qfx add /d /q of FILES.BBS       against qfx list of the area
//   floor-refresh  qfx refresh /d /q, stale records against find -printf of the files
//   floor-again    the same on records up to date   against the same find, and
//                  no record written (pwrite calls counted with strace)
//   floor-memory   peak RSS of the three, on the large area and on a tiny one
void FloorRows(const FloorSetup& setup, std::vector<Verdict>* verdicts);

}  // namespace qfx::bench

#endif
