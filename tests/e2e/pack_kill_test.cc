// Kills `qfx pack` as a real process: at random moments, and at each of its
// writes, syncs, truncations and removals with another run waiting for the
// board. After each kill a run that reads shows every text as before and
// changes nothing, and the next run that writes, the one that was waiting
// included, finishes the pack before its own work, which is kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/pack_board.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

TEST(PackKillTest, AKilledPackLeavesEveryTextAndTheNextWriterFinishesIt) {
  constexpr int kAreas = 6;
  testkit::TempDir pristine;
  board::WritePackBoard(pristine.path(), kAreas, 4000, 0);
  const std::vector<std::string> texts = board::PackBoardTexts(pristine.path(), kAreas);
  const std::string listed = testkit::RunBinary({"list", "AREA3"}, pristine.path()).out;
  int64_t full_run = 0;
  {
    testkit::TempDir probe;
    probe.CopyFrom(pristine.path());
    ASSERT_EQ(testkit::TimedRunBinary({"pack"}, probe.path(), &full_run), 0);
  }
  std::mt19937 random(1222);
  int kills = 0;
  for (int attempt = 0; attempt < 40 && kills < 12; ++attempt) {
    SCOPED_TRACE(attempt);
    testkit::TempDir dir;
    dir.CopyFrom(pristine.path());
    if (testkit::KillBinaryAtRandom({"pack"}, dir.path(), random, full_run)) ++kills;
    board::Snapshot left = board::TakeSnapshot(dir.path());
    testkit::BinaryResult list = testkit::RunBinary({"list", "AREA3"}, dir.path());
    ASSERT_EQ(list.status, 0) << list.err;
    ASSERT_EQ(list.out, listed);
    ASSERT_EQ(board::ChangedFiles(left, board::TakeSnapshot(dir.path())), "");
    testkit::BinaryResult flag = testkit::RunBinary({"flag", "NEW", "/q"}, dir.path());
    ASSERT_EQ(flag.status, 0) << flag.err;
    ASSERT_EQ(board::PackBoardTexts(dir.path(), kAreas), texts);
    ASSERT_FALSE(std::filesystem::exists(dir / "DATA/QFX-REDO.JNL"));
  }
  std::printf("[ crash    ] %d kills during a pack\n", kills);
  EXPECT_GT(kills, 0);
}

// The leak check of a sanitized build cannot run under a tracer.
const char* const kUntraceableLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// How often the pack makes each call that changes a file, as strace counts.
std::map<std::string, int> ChangingCalls(const std::string& dir, const std::string& calls) {
  std::string log = dir + "/../strace.log";
  testkit::BinaryResult traced = testkit::RunProgram(
      "/usr/bin/strace", {"-f", "-o", log, "-e", "trace=" + calls, QFX_BINARY, "pack"}, dir,
      {kUntraceableLeakCheck});
  std::map<std::string, int> counts;
  if (traced.status != 0) return counts;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string pid, call;
    words >> pid >> call;
    call = call.substr(0, call.find('('));
    if (calls.find(call) != std::string::npos) ++counts[call];
  }
  return counts;
}

// The child of `tracer` once it is held at the call strace delays: stopped
// for the tracer longer than any call it makes on its way there, even on a
// busy machine; -1 when it ended first, or was not held within 15 seconds.
pid_t HeldChild(pid_t tracer) {
  pid_t child = -1;
  for (int i = 0, stopped = 0; i < 3000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) +
                           "/children");
    if (!(children >> child)) {
      if (stopped > 0) return -1;  // it was there and has ended
      continue;
    }
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    bool traced = false;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("State:", 0) == 0) traced = line.find("\tt") != std::string::npos;
    }
    stopped = traced ? stopped + 1 : 0;
    if (stopped >= 20) return child;
  }
  if (child > 0) ::kill(child, SIGKILL);
  return -1;
}

// The pack held by strace at the entry of one call, the board lock in its
// hands; an import started then waits for the board. The pack is killed
// there, before that call is made: the import, once it has the board,
// finishes the pack, or drops a journal never written whole, and then
// imports every upload. Every text is whole, every upload has its record.
TEST(PackKillTest, KilledAtEachChangeWithAnImportWaiting) {
  constexpr int kAreas = 2;
  constexpr int kUploads = 6;
  const std::string calls = "pwrite64,fdatasync,fsync,ftruncate,unlink";
  testkit::TempDir pristine;
  board::WritePackBoard(pristine.path() + "/board", kAreas, 300, kUploads);
  const std::string board_dir = pristine.path() + "/board";
  const std::vector<std::string> texts = board::PackBoardTexts(board_dir, kAreas);
  std::map<std::string, int> counts;
  {
    testkit::TempDir probe;
    probe.CopyFrom(pristine.path());
    counts = ChangingCalls(probe / "board", calls);
  }
  if (counts.empty()) GTEST_SKIP() << "strace cannot trace here";
  ASSERT_GE(counts["pwrite64"], 4);
  ASSERT_GE(counts["unlink"], 1);
  int cases = 0;
  for (const auto& [call, count] : counts) {
    for (int when = 1; when <= count; ++when) {
      SCOPED_TRACE(call + " " + std::to_string(when));
      // A busy machine may let a pack run past the call before the test
      // sees it held; such a try is made again.
      std::unique_ptr<testkit::TempDir> dir;
      std::string board;
      pid_t tracer = -1, pack = -1;
      for (int attempt = 0; attempt < 3 && pack < 0; ++attempt) {
        if (tracer > 0) {
          ::kill(tracer, SIGKILL);
          testkit::WaitProgram(tracer);
        }
        dir = std::make_unique<testkit::TempDir>();
        dir->CopyFrom(pristine.path());
        board = *dir / "board";
        tracer = testkit::StartProgram(
            "/usr/bin/env",
            {kUntraceableLeakCheck, "/usr/bin/strace", "-f", "-o", "/dev/null", "-e",
             "trace=" + call, "-e",
             "inject=" + call + ":delay_enter=30000000:when=" + std::to_string(when), QFX_BINARY,
             "pack"},
            board);
        pack = HeldChild(tracer);
      }
      ASSERT_GT(pack, 0) << "the pack was never held at that call";
      pid_t import = testkit::StartBinary({"add", "NEW", "/q"}, board);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::kill(pack, SIGKILL);
      // strace would sit out the rest of its delay.
      ::kill(tracer, SIGKILL);
      testkit::WaitProgram(tracer);
      ASSERT_EQ(testkit::WaitProgram(import), 0);
      ASSERT_EQ(board::PackBoardTexts(board, kAreas), texts);
      std::vector<std::string> added = board::RecordTexts(board, "NEW.DIR");
      ASSERT_EQ(added.size(), static_cast<size_t>(kUploads));
      for (int i = 0; i < kUploads; ++i) {
        ASSERT_EQ(added[static_cast<size_t>(i)],
                  "N" + std::to_string(i) + ".ZIP Upload " + std::to_string(i) + "\r");
      }
      ASSERT_FALSE(std::filesystem::exists(board + "/DATA/QFX-REDO.JNL"));
      ++cases;
    }
  }
  std::printf("[ crash    ] %d kills, each with an import waiting\n", cases);
}

}  // namespace
}  // namespace qfx
