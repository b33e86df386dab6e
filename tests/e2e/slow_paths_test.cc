// Every fast path switched off (QFX_SLOW=all) gives the same output and the
// same files as the fast run, command after command on one board.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/run_helpers.h"
#include "support/tic_builder.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (item.is_regular_file() && !item.is_symlink())
      files[fs::relative(item.path(), dir).string()] = board::ReadFile(item.path().string());
  }
  return files;
}

TEST(SlowPathsTest, GiveWhatTheFastPathsGive) {
  const std::vector<std::vector<std::string>> runs = {
      {"add", "GAMES"},
      {"check"},
      {"refresh", "GAMES", "UTILS"},
      {"refresh", "GAMES", "/d", "/q"},
      {"flag", "+F", "GAMES"},
      {"list", "/u", "/f"},
      {"check", "--dupes", "--hash"},
      {"scan", "/q"},
      {"check"},
      {"find", "*.ZIP", "shareware"},
      {"toss"},
      {"list", "GAMES"},
  };
  testkit::TempDir fast, slow;
  for (const testkit::TempDir* dir : {&fast, &slow}) {
    board::WriteSampleBoard(dir->path());
    board::WriteSampleUploads(dir->path());
    // A link to a file and a directory among the files: names a listing
    // tells apart by looking at them.
    ASSERT_EQ(::symlink("QUAKE.ZIP", (*dir / "FILES/GAMES/LINKED.ZIP").c_str()), 0);
    fs::create_directory(*dir / "FILES/GAMES/SUBDIR.ZIP");
    // Files that arrived by echo, one of a name the area holds in another case.
    board::WriteFile(*dir / "QFX-TIC.CFG", "INBOUND IN\r\nAREA GAMES_ECHO GAMES /R\r\n");
    tic::DropZips(*dir / "IN", "GAMES_ECHO", 'E', 3);
    tic::Drop(*dir / "IN", "CHEATS.TIC", tic::Fields().File("cheats.txt"), "new cheats");
  }
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    testkit::BinaryResult expected = testkit::RunBinary(args, fast.path());
    testkit::BinaryResult got = testkit::RunBinary(args, slow.path(), {"QFX_SLOW=all"});
    EXPECT_EQ(got.status, expected.status);
    EXPECT_EQ(got.out, expected.out);
    EXPECT_EQ(got.err, expected.err);
    EXPECT_EQ(Files(slow.path()), Files(fast.path()));
  }
}

}  // namespace
}  // namespace qfx
