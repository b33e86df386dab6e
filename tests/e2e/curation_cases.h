#ifndef QFX_TESTS_E2E_CURATION_CASES_H_
#define QFX_TESTS_E2E_CURATION_CASES_H_

// The case tables of the commands that move and rename, run on a fresh
// curation board through the built binary.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/curation_board.h"
#include "support/run_helpers.h"

namespace qfx {
namespace testkit {

struct CurationCase {
  const char* what;
  std::function<void(const std::string& dir)> setup;
  std::vector<std::string> args;
  int status;
  std::string out;
  // Standard error whole when it ends in a line end, else a part of it.
  std::string err;
  std::string state;  // board::CurationState after the run
};

inline void ExpectCurationCase(const CurationCase& c) {
  TempDir dir;
  board::WriteCurationBoard(dir.path());
  if (c.setup) c.setup(dir.path());
  BinaryResult r = RunBinary(c.args, dir.path());
  EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
  EXPECT_EQ(r.out, c.out) << c.what;
  if (c.err.empty() || c.err.back() == '\n') {
    EXPECT_EQ(r.err, c.err) << c.what;
  } else {
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << "\n" << r.err;
  }
  EXPECT_EQ(board::CurationState(dir.path()), c.state) << c.what;
  EXPECT_FALSE(board::FileExists(dir / "DATA/QFX-REDO.JNL")) << c.what;
}

// A command line refused before the board is read: 64, `err` in standard
// error, and the board as it was.
inline void ExpectUsageMistake(const std::vector<std::string>& args, const std::string& err) {
  TempDir dir;
  board::WriteCurationBoard(dir.path());
  const std::string before = board::CurationState(dir.path());
  BinaryResult r = RunBinary(args, dir.path());
  EXPECT_EQ(r.status, 64) << args.back() << "\n" << r.err;
  EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
  EXPECT_EQ(board::CurationState(dir.path()), before) << args.back();
}

}  // namespace testkit
}  // namespace qfx

#endif
