// A pack and an import at once, as real processes: the import's records
// all keep their texts and the pack loses none of the others, whichever
// runs first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/file_entry.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/entry_values.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

constexpr int kOld = 2000;
constexpr int kUploads = 60;

void WriteBoard(const std::string& dir) {
  for (const char* sub : {"/DATA", "/DIRS", "/FILES/OLD", "/FILES/NEW"})
    std::filesystem::create_directories(dir + sub);
  board::WriteFile(dir + "/QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
  board::WriteFile(
      dir + "/DATA/FBASES.DAT",
      board::CatalogueBytes({{"OLD", "Old", "FILES\\OLD\\"}, {"NEW", "New", "FILES\\NEW\\"}}));
  std::string store;
  std::vector<FileEntry> old;
  for (int r = 0; r < kOld; ++r) {
    store += "stale text " + std::to_string(r) + "\r";
    FileEntry e = board::MakeEntry("O" + std::to_string(r) + ".ZIP", r);
    std::string text = "Old record " + std::to_string(r) + "\r";
    // Taken after the stale text is appended and before the record's own, so it points at the
    // start of the latter: 13 for r = 0, whose stale text is 13 bytes, and 39 for r = 1. No record
    // points at the stale texts, so a pack has something to drop.
    e.verbose_offset = static_cast<int32_t>(store.size());
    e.verbose_length = static_cast<uint16_t>(text.size());
    store += text;
    old.push_back(e);
  }
  board::WriteFile(dir + "/DIRS/OLD.DIR", board::DirectoryBytes(old));
  board::WriteFile(dir + "/DIRS/NEW.DIR", "");
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", store);
  std::string list;
  for (int i = 0; i < kUploads; ++i) {
    std::string name = "N" + std::to_string(i) + ".ZIP";
    board::WriteFile(dir + "/FILES/NEW/" + name,
                     archive::ZipWithDiz("Upload " + std::to_string(i) + "\r\n"));
    std::string line = name;
    // Pads the name to 14 columns, N0.ZIP with 8 blanks, so that the descriptions line up. resize
    // would cut a longer name, but the longest here has 7 characters.
    line.resize(14, ' ');
    list += line + "An upload\r\n";
  }
  board::WriteFile(dir + "/FILES/NEW/FILES.BBS", list);
}

// "NAME text" for every record of a directory file.
std::vector<std::string> Texts(const std::string& dir, const std::string& file) {
  // Reads the files directly, so call it only while no qfx process is changing them.
  std::string store = board::ReadFile(dir + "/DATA/VERBOSE.DAT");
  std::string bytes = board::ReadFile(dir + "/DIRS/" + file);
  std::vector<std::string> texts;
  for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize) {
    FileEntry e = DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    // The sign is tested first because a negative offset cast to size_t becomes a huge number. A
    // bad range gives a marker below, where substr would throw or quietly return a shorter text.
    bool inside = e.verbose_offset >= 0 &&
                  static_cast<size_t>(e.verbose_offset) + e.verbose_length <= store.size();
    texts.push_back(e.name + " " +
                    (inside ? store.substr(static_cast<size_t>(e.verbose_offset), e.verbose_length)
                            : std::string("<outside>")));
  }
  return texts;
}

TEST(PackConcurrencyTest, AnImportDuringAPackKeepsEveryText) {
  // Which process reaches the board first is up to the scheduler, so several rounds give different
  // interleavings a chance.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    testkit::TempDir dir;
    WriteBoard(dir.path());
    std::vector<std::string> old = Texts(dir.path(), "OLD.DIR");
    pid_t add = testkit::StartBinary({"add", "NEW", "/q"}, dir.path());
    pid_t pack = testkit::StartBinary({"pack"}, dir.path());
    // Both must end with 0: neither may fail because the other is at work.
    EXPECT_EQ(testkit::WaitProgram(add), 0);
    EXPECT_EQ(testkit::WaitProgram(pack), 0);
    EXPECT_EQ(Texts(dir.path(), "OLD.DIR"), old);
    std::vector<std::string> added = Texts(dir.path(), "NEW.DIR");
    // An ASSERT, since the loop below indexes up to kUploads. It expects the records in the order
    // of FILES.BBS, with the \r\n of each description stored as \r.
    ASSERT_EQ(added.size(), static_cast<size_t>(kUploads));
    for (int i = 0; i < kUploads; ++i) {
      EXPECT_EQ(added[static_cast<size_t>(i)],
                "N" + std::to_string(i) + ".ZIP Upload " + std::to_string(i) + "\r");
    }
    // Whatever ran first, one more pack leaves only what is referenced.
    ASSERT_EQ(testkit::WaitProgram(testkit::StartBinary({"pack"}, dir.path())), 0);
    EXPECT_EQ(Texts(dir.path(), "OLD.DIR"), old);
    EXPECT_EQ(Texts(dir.path(), "NEW.DIR"), added);
  }
}

}  // namespace
}  // namespace qfx
