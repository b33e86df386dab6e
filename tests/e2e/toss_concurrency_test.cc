// Real qfx processes at once on one board: two tosses of one inbound, and
// a toss beside an add and a refresh of the same area. Whatever the
// interleaving, each file gets one record, none is lost, and no TIC is
// taken by both tosses.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/run_helpers.h"
#include "support/tic_builder.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;

constexpr int kRepetitions = 3;
constexpr int kTics = 150;
constexpr int kUploads = 150;

void ExpectEachOnce(const std::map<std::string, int>& counts,
                    const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    auto it = counts.find(name);
    EXPECT_TRUE(it != counts.end() && it->second == 1)
        << name << ": " << (it == counts.end() ? 0 : it->second) << " records";
  }
}

std::vector<int> RunTogether(const std::string& dir,
                             const std::vector<std::vector<std::string>>& commands) {
  std::vector<pid_t> pids;
  for (const auto& args : commands) pids.push_back(testkit::StartBinary(args, dir));
  std::vector<int> statuses;
  for (pid_t pid : pids) statuses.push_back(testkit::WaitProgram(pid));
  return statuses;
}

TEST(TossConcurrencyTest, TwoTossesOfOneInboundTakeEachTicOnce) {
  for (int round = 0; round < kRepetitions; ++round) {
    testkit::TempDir dir;
    tic::WriteTossBoard(dir.path(), {"INBOUND IN", "AREA GAMES_ECHO GAMES"});
    std::vector<std::string> names = tic::DropZips(dir / "IN", "GAMES_ECHO", 'T', kTics);
    std::vector<int> statuses = RunTogether(dir.path(), {{"toss"}, {"toss"}});
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    ExpectEachOnce(board::RecordCounts(dir / "DIRS/GAMES.DIR"), names);
    EXPECT_EQ(board::Records(dir / "DIRS/GAMES.DIR").size(), 4u + kTics);
    // Nothing refused: neither took a TIC the other was tossing.
    EXPECT_FALSE(fs::exists(dir / "IN/bad"));
    for (const std::string& name : names) {
      EXPECT_TRUE(board::FileExists(dir / ("FILES/GAMES/" + name))) << name;
    }
  }
}

TEST(TossConcurrencyTest, ATossBesideAnAddAndARefreshOfTheSameArea) {
  for (int round = 0; round < kRepetitions; ++round) {
    testkit::TempDir dir;
    tic::WriteTossBoard(dir.path(), {"INBOUND IN", "AREA GAMES_ECHO GAMES /R"});
    std::vector<std::string> tossed = tic::DropZips(dir / "IN", "GAMES_ECHO", 'T', kTics);
    // One replaces a record of another name: the board lock, exclusive for
    // that while, waits for the others' shared ones.
    tic::Drop(dir / "IN", "DOOM.TIC", tic::Fields().File("DOOM2.ZIP").Replaces({"DOOM1*.ZIP"}),
              "doom 2");
    tossed.push_back("DOOM2.ZIP");
    std::string list;
    std::vector<std::string> added;
    for (int i = 0; i < kUploads; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "U%05d.ZIP", i);
      board::WriteFile(dir / ("FILES/GAMES/" + std::string(name)),
                       archive::ZipWithDiz(std::string("Upload ") + name + "\r\n"));
      std::string line = name;
      line.resize(14, ' ');
      list += line + "Uploaded\r\n";
      added.push_back(name);
    }
    board::WriteFile(dir / "FILES/GAMES/FILES.BBS", list);
    std::vector<int> statuses =
        RunTogether(dir.path(), {{"toss"}, {"add", "GAMES", "/q"}, {"refresh", "GAMES", "/q"}});
    EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0}));
    std::map<std::string, int> counts = board::RecordCounts(dir / "DIRS/GAMES.DIR");
    ExpectEachOnce(counts, tossed);
    ExpectEachOnce(counts, added);
    ExpectEachOnce(counts, {"TETRIS.ARJ", "NEWGAME.LZH", "OLDGAME.ARC"});
    EXPECT_EQ(counts.count("DOOM12.ZIP"), 0u);
    EXPECT_EQ(board::Records(dir / "DIRS/GAMES.DIR").size(), 3u + kTics + 1 + kUploads);
    // Every record that names a text has it whole in the store.
    std::string verbose = board::ReadFile(dir / "DATA/VERBOSE.DAT");
    for (const FileEntry& entry : board::Records(dir / "DIRS/GAMES.DIR")) {
      if (entry.verbose_offset < 0) continue;
      ASSERT_LE(static_cast<size_t>(entry.verbose_offset) + entry.verbose_length, verbose.size());
      std::string text = board::LongText(dir.path(), entry);
      std::string stem = entry.name.substr(0, entry.name.find('.'));
      if (entry.name[0] == 'T') {
        EXPECT_EQ(text, "Text of " + stem + "\rsecond line\r");
      } else if (entry.name[0] == 'U') {
        EXPECT_EQ(text, "Upload " + entry.name + "\r");
      }
    }
  }
}

}  // namespace
}  // namespace qfx
