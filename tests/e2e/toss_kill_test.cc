// Kills `qfx toss` at many points of a toss of many TICs, some of them
// bound for BAD: whatever the kill left, each file is in one place, no
// record lacks its file and no name has two, and the next toss finishes.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/run_helpers.h"
#include "support/tic_builder.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;

constexpr int kGood = 300;
constexpr int kBad = 20;

struct Fixture {
  std::vector<std::string> good;  // names bound for GAMES
  std::vector<std::string> bad;   // names bound for BAD
};

Fixture WriteBoard(const std::string& dir) {
  tic::WriteTossBoard(dir, {"INBOUND IN", "AREA GAMES_ECHO GAMES"});
  Fixture fixture;
  fixture.good = tic::DropZips(dir + "/IN", "GAMES_ECHO", 'G', kGood);
  for (int i = 0; i < kBad; ++i) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "X%05d", i);
    tic::Drop(dir + "/IN", std::string(stem) + ".TIC",
              tic::Fields().File(std::string(stem) + ".ZIP").Crc(0xDEADBEEF),
              "not what the TIC says " + std::string(stem));
    fixture.bad.push_back(std::string(stem) + ".ZIP");
  }
  return fixture;
}

int Places(const std::string& dir, const std::string& name) {
  int places = 0;
  for (const std::string& place : {dir + "/IN/" + name, dir + "/FILES/GAMES/" + name,
                                   dir + "/IN/bad/" + name, dir + "/IN/bad/" + name + ".1"}) {
    places += board::FileExists(place) ? 1 : 0;
  }
  return places;
}

std::string Stem(const std::string& name) { return name.substr(0, name.find('.')); }

// What holds at any moment: each file in one place, a record only with
// its file, one record a name, and a TIC gone only once its file is home.
void ExpectWhole(const std::string& dir, const Fixture& fixture) {
  std::map<std::string, int> records = board::RecordCounts(dir + "/DIRS/GAMES.DIR");
  for (const std::string& name : fixture.good) {
    EXPECT_EQ(Places(dir, name), 1) << name;
    EXPECT_LE(records[name], 1) << name;
    bool home = records[name] == 1 && board::FileExists(dir + "/FILES/GAMES/" + name);
    if (records[name] == 1) {
      EXPECT_TRUE(home) << name << " has a record but no file";
    }
    if (!board::FileExists(dir + "/IN/" + Stem(name) + ".TIC")) {
      EXPECT_TRUE(home) << name << ": its TIC is gone before its record";
    }
  }
  for (const std::string& name : fixture.bad) {
    EXPECT_EQ(Places(dir, name), 1) << name;
    EXPECT_EQ(records.count(name), 0u) << name;
  }
}

TEST(TossKillTest, AKilledTossLosesNothingAndTheNextFinishesIt) {
  testkit::TempDir pristine;
  Fixture fixture = WriteBoard(pristine.path());
  int64_t full_run = 0;
  {
    testkit::TempDir probe;
    probe.CopyFrom(pristine.path());
    ASSERT_EQ(testkit::TimedRunBinary({"toss"}, probe.path(), &full_run), 1);
    ExpectWhole(probe.path(), fixture);
  }
  std::mt19937 random(2101);
  int kills = 0;
  for (int attempt = 0; attempt < 30 && kills < 10; ++attempt) {
    testkit::TempDir dir;
    dir.CopyFrom(pristine.path());
    if (testkit::KillBinaryAtRandom({"toss"}, dir.path(), random, full_run)) ++kills;
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    ExpectWhole(dir.path(), fixture);
    testkit::BinaryResult again = testkit::RunBinary({"toss"}, dir.path());
    EXPECT_TRUE(again.status == 0 || again.status == 1) << again.err;
    ExpectWhole(dir.path(), fixture);
    std::map<std::string, int> records = board::RecordCounts(dir / "DIRS/GAMES.DIR");
    for (const std::string& name : fixture.good) EXPECT_EQ(records[name], 1) << name;
    for (const std::string& name : fixture.bad) {
      EXPECT_TRUE(board::FileExists(dir / ("IN/bad/" + name))) << name;
      EXPECT_TRUE(board::FileExists(dir / ("IN/bad/" + Stem(name) + ".TIC.reason"))) << name;
    }
    for (const auto& item : fs::directory_iterator(dir / "IN")) {
      EXPECT_FALSE(item.is_regular_file() && item.path().extension() == ".TIC") << item.path();
    }
  }
  std::printf("[ crash    ] %d kills during a toss\n", kills);
  EXPECT_GT(kills, 0);
}

}  // namespace
}  // namespace qfx
