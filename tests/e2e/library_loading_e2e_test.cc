// The built binary opens libarchive only when it reads an archive: a run
// that reads none maps none of it, nor the libraries it pulls in.
#include <gtest/gtest.h>

#include "support/board_builder.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RunBinary;
using testkit::TempDir;

// The dynamic loader's account of the libraries it looked for, on
// standard error.
const std::vector<std::string> kLoaderTrace = {"LD_DEBUG=libs"};

TEST(LibraryLoadingTest, OnlyARunThatReadsAnArchiveLoadsLibarchive) {
  TempDir dir;
  board::WriteSampleBoard(dir.path());

  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"list", "GAMES"},
                                               {"flag", "GAMES", "+Free", "/q"},
                                               {"refresh", "UTILS", "/q"}}) {
    BinaryResult run = RunBinary(args, dir.path(), kLoaderTrace);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("libarchive"), std::string::npos)
        << (args.empty() ? "bare run" : args[0]) << " loaded libarchive";
  }

  board::WriteSampleUploads(dir.path());
  BinaryResult add = RunBinary({"add", "GAMES", "/q"}, dir.path(), kLoaderTrace);
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_NE(add.err.find("libarchive.so.13"), std::string::npos) << add.err;
  EXPECT_NE(board::ReadFile(dir.path() + "/DATA/VERBOSE.DAT").find("QUAKE"), std::string::npos)
      << "the ZIP upload's description was not stored";
}

}  // namespace
}  // namespace qfx
