// A pack against every other kind of run at once, as real processes: add,
// flag, refresh, list, export and another pack. Whichever goes first, no
// record is lost, reverted, duplicated or pointed at another text, and a
// run that reads shows the board as it was or as it is after the pack,
// never a directory file of one against the store of the other. Bounded:
// a few rounds each, a few seconds in all.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/file_entry.h"
#include "support/board_builder.h"
#include "support/entry_values.h"
#include "support/pack_board.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

constexpr int kAreas = 2;
constexpr int kRecords = 1500;
constexpr int kUploads = 40;
constexpr int kRounds = 4;

std::vector<std::string> Uploads() {
  std::vector<std::string> texts;
  for (int i = 0; i < kUploads; ++i)
    texts.push_back("N" + std::to_string(i) + ".ZIP Upload " + std::to_string(i) + "\r");
  return texts;
}

// A run of the binary whose standard output goes to `out`, started at once.
pid_t StartTo(const std::string& dir, const std::string& args, const std::string& out) {
  return testkit::StartProgram("/bin/sh", {"-c", "exec \"$0\" " + args + " > " + out, QFX_BINARY},
                               dir);
}

std::string Output(const std::string& path) {
  std::string text = board::ReadFile(path);
  // Where the board is and when the export was made are no part of it.
  size_t at = text.find("\"board\":");
  if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
  return text;
}

struct Contender {
  const char* name;
  std::string args;
  // Run on the board before the round, alone.
  std::function<void(const std::string&)> before;
  // What the board must hold afterwards; `out` is the run's output.
  std::function<void(const std::string& dir, const std::string& out)> check;
};

TEST(PackConcurrencyTest, NothingIsLostWhateverRunsBesideIt) {
  testkit::TempDir pristine;
  board::WritePackBoard(pristine.path(), kAreas, kRecords, kUploads);
  const std::vector<std::string> old = board::PackBoardTexts(pristine.path(), kAreas);
  auto run = [](const std::string& dir, const std::vector<std::string>& args) {
    testkit::BinaryResult result = testkit::RunBinary(args, dir);
    ASSERT_EQ(result.status, 0) << result.err;
  };
  // What list and export show, the same before a pack and after it.
  testkit::TempDir reference;
  reference.CopyFrom(pristine.path());
  const std::string listed = testkit::RunBinary({"list", "AREA0"}, reference.path()).out;
  ASSERT_EQ(testkit::WaitProgram(
                StartTo(reference.path(), "export --format=json AREA0", reference / "export.json")),
            0);
  const std::string exported = Output(reference / "export.json");

  const std::vector<Contender> contenders = {
      {"add", "add NEW /q", nullptr,
       [&](const std::string& dir, const std::string&) {
         EXPECT_EQ(board::RecordTexts(dir, "NEW.DIR"), Uploads());
         EXPECT_FALSE(std::filesystem::exists(dir + "/FILES/NEW/FILES.BBS"));
       }},
      {"flag", "flag +F AREA1 /q", nullptr,
       [&](const std::string& dir, const std::string&) {
         std::string bytes = board::ReadFile(dir + "/DIRS/AREA1.DIR");
         for (size_t at = 0; at < bytes.size(); at += FileEntry::kSize) {
           FileEntry e = DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at));
           ASSERT_TRUE(e.flags.Has(Flag::kFree)) << e.name;
         }
       }},
      {"refresh", "refresh NEW /q",
       [&](const std::string& dir) {
         run(dir, {"add", "NEW", "/q"});
       },
       [&](const std::string& dir, const std::string&) {
         EXPECT_EQ(board::RecordTexts(dir, "NEW.DIR"), Uploads());
       }},
      {"list", "list AREA0", nullptr,
       [&](const std::string&, const std::string& out) { EXPECT_TRUE(out == listed); }},
      {"export", "export --format=json AREA0", nullptr,
       [&](const std::string&, const std::string& out) { EXPECT_TRUE(out == exported); }},
      {"pack", "pack", nullptr, [&](const std::string&, const std::string&) {}},
  };
  std::mt19937 random(19);
  for (const Contender& contender : contenders) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(contender.name) + " round " + std::to_string(round));
      testkit::TempDir dir;
      dir.CopyFrom(pristine.path());
      if (contender.before) contender.before(dir.path());
      // Either may start first, by a little or not at all.
      bool pack_first = round % 2 == 0;
      auto pause = std::chrono::microseconds(random() % 3000);
      pid_t first = pack_first ? StartTo(dir.path(), "pack", "/dev/null")
                               : StartTo(dir.path(), contender.args, dir / "out");
      std::this_thread::sleep_for(pause);
      pid_t second = pack_first ? StartTo(dir.path(), contender.args, dir / "out")
                                : StartTo(dir.path(), "pack", "/dev/null");
      EXPECT_EQ(testkit::WaitProgram(first), 0);
      EXPECT_EQ(testkit::WaitProgram(second), 0);
      EXPECT_EQ(board::PackBoardTexts(dir.path(), kAreas), old);
      contender.check(dir.path(), Output(dir / "out"));
      EXPECT_FALSE(std::filesystem::exists(dir / "DATA/QFX-REDO.JNL"));
    }
  }
}

}  // namespace
}  // namespace qfx
