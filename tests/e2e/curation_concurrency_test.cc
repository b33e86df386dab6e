// remove and sort as real processes beside add and refresh of the same
// area: whichever order the board lock gives them, no record is lost or
// duplicated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/pack_board.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

constexpr int kRecords = 3000;
constexpr int kUploads = 60;

std::vector<std::string> SortedNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& text : board::RecordTexts(dir, "NEW.DIR"))
    names.push_back(text.substr(0, text.find(' ')));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CurationConcurrencyTest, NoRecordIsLostOrDuplicated) {
  testkit::TempDir pristine;
  board::WritePackBoard(pristine.path(), 1, kRecords, kUploads);
  // NEW holds records of its own besides the uploads waiting in FILES.BBS.
  std::filesystem::copy_file(pristine / "DIRS/AREA0.DIR", pristine / "DIRS/NEW.DIR",
                             std::filesystem::copy_options::overwrite_existing);
  std::vector<std::string> expected;
  for (int r = 0; r < kRecords; ++r) {
    std::string name = "F" + std::to_string(r) + ".ZIP";
    if (name[1] != '1') expected.push_back(name);
  }
  for (int i = 0; i < kUploads; ++i) expected.push_back("N" + std::to_string(i) + ".ZIP");
  std::sort(expected.begin(), expected.end());

  const std::vector<std::vector<std::string>> runs{
      {"remove", "NEW", "F1*"},     {"sort", "--by=name", "--reverse", "NEW"},
      {"add", "NEW", "/q"},         {"refresh", "NEW", "/q", "/d"},
      {"sort", "--by=size", "NEW"},
  };
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    testkit::TempDir dir;
    dir.CopyFrom(pristine.path());
    std::vector<pid_t> started;
    for (size_t i = 0; i < runs.size(); ++i) {
      const std::vector<std::string>& args = runs[(i + static_cast<size_t>(round)) % runs.size()];
      started.push_back(testkit::StartBinary(args, dir.path()));
    }
    for (pid_t pid : started) EXPECT_EQ(testkit::WaitProgram(pid), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "DATA/QFX-REDO.JNL"));
    std::vector<std::string> names = SortedNames(dir.path());
    // The remove may have run before the uploads came in or after; F1* go
    // either way, N* are never removed.
    EXPECT_EQ(names, expected);
  }
}

}  // namespace
}  // namespace qfx
