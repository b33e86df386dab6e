// Kills `qfx pack` at many points of a pack of a board with many texts:
// after each kill any qfx run shows every record's text as before.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/file_entry.h"
#include "support/board_builder.h"
#include "support/entry_values.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

constexpr int kAreas = 6;
constexpr int kRecords = 4000;  // per area

// Every record has a text; every other text is referenced by none.
void WriteBoard(const std::string& dir) {
  for (const char* sub : {"/DATA", "/DIRS", "/FILES"})
    std::filesystem::create_directories(dir + sub);
  board::WriteFile(dir + "/QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
  std::vector<AreaRecord> areas;
  std::string store;
  for (int a = 0; a < kAreas; ++a) {
    std::string name = "AREA" + std::to_string(a);
    areas.push_back({name, name, "FILES\\"});
    std::vector<FileEntry> entries;
    for (int r = 0; r < kRecords; ++r) {
      store += "stale " + std::to_string(r) + "\r";
      FileEntry e = board::MakeEntry("F" + std::to_string(r) + ".ZIP", r);
      std::string text = "Area " + name + " record " + std::to_string(r) + "\rsecond line\r";
      // Set between the two appends, so it skips the stale text. The first stale text is 8 bytes
      // and the first record's text 32, which gives the offsets 8 and then 8 + 32 + 8 = 48.
      e.verbose_offset = static_cast<int32_t>(store.size());
      e.verbose_length = static_cast<uint16_t>(text.size());
      store += text;
      entries.push_back(e);
    }
    board::WriteFile(dir + "/DIRS/" + name + ".DIR", board::DirectoryBytes(entries));
  }
  board::WriteFile(dir + "/DATA/FBASES.DAT", board::CatalogueBytes(areas));
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", store);
}

// One flat list in area and record order, so comparing two lists checks each record against its
// own earlier text.
std::vector<std::string> Texts(const std::string& dir) {
  std::string store = board::ReadFile(dir + "/DATA/VERBOSE.DAT");
  std::vector<std::string> texts;
  for (int a = 0; a < kAreas; ++a) {
    std::string bytes = board::ReadFile(dir + "/DIRS/AREA" + std::to_string(a) + ".DIR");
    for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize) {
      FileEntry e = DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at));
      if (e.verbose_offset < 0 ||
          static_cast<size_t>(e.verbose_offset) + e.verbose_length > store.size()) {
        // The marker keeps the later texts at their positions and can equal no text that
        // WriteBoard stores.
        texts.push_back("<broken>");
      } else {
        texts.push_back(store.substr(static_cast<size_t>(e.verbose_offset), e.verbose_length));
      }
    }
  }
  return texts;
}

TEST(PackKillTest, AKilledPackLeavesEveryTextAndTheNextRunFinishesIt) {
  testkit::TempDir pristine;
  WriteBoard(pristine.path());
  std::vector<std::string> texts = Texts(pristine.path());
  // The clock starts before the copy, so the measured time is longer than the pack alone and some
  // random delays may fall after its end.
  auto started = std::chrono::steady_clock::now();
  {
    testkit::TempDir probe;
    probe.CopyFrom(pristine.path());
    ASSERT_EQ(testkit::WaitProgram(testkit::StartBinary({"pack"}, probe.path())), 0);
  }
  auto full_run = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
  // The fixed seed repeats the sequence of random numbers, though the delays still depend on the
  // measured time.
  std::mt19937 random(1222);
  int kills = 0;
  // Ends after 12 kills that struck, or after 40 tries if packs keep finishing first.
  for (int attempt = 0; attempt < 40 && kills < 12; ++attempt) {
    testkit::TempDir dir;
    dir.CopyFrom(pristine.path());
    pid_t pid = testkit::StartBinary({"pack"}, dir.path());
    std::this_thread::sleep_for(
        std::chrono::microseconds(random() % static_cast<uint64_t>(full_run + 1)));
    // kill also succeeds on a child that has ended but has not been waited for. Only the status
    // 128 + 9 = 137 shows that the signal struck a running pack.
    if (::kill(pid, SIGKILL) == 0 && testkit::WaitProgram(pid) == 128 + SIGKILL) ++kills;
    // Any command first finishes or discards what the kill left.
    testkit::BinaryResult list = testkit::RunBinary({"list", "AREA0"}, dir.path());
    ASSERT_EQ(list.status, 0) << list.err;
    // Texts reads the files as they lie and knows nothing of the journal, so it must come after
    // the list run, which settles what the kill left.
    ASSERT_EQ(Texts(dir.path()), texts) << "attempt " << attempt;
    ASSERT_FALSE(std::filesystem::exists(dir / "DATA/QFX-PACK.JNL"));
  }
  std::printf("[ crash    ] %d kills during a pack\n", kills);
  // If no kill struck a running pack, the checks above would have shown nothing about recovery.
  EXPECT_GT(kills, 0);
}

}  // namespace
}  // namespace qfx
