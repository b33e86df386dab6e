// Kills `qfx add` at many points of a large import and runs it again: the
// records must end as an uninterrupted run leaves them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "store/file_entry.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/entry_values.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

constexpr int kUploads = 3000;

// A board whose area BIG has kUploads uploads listed in FILES.BBS; every
// tenth one is a ZIP with a FILE_ID.DIZ, some names are listed twice.
void WriteBigUpload(const std::string& dir) {
  board::WriteSampleBoard(dir);
  ::mkdir((dir + "/FILES/BIG").c_str(), 0755);
  board::WriteFile(dir + "/DATA/FBASES.DAT",
                   board::CatalogueBytes({{"BIG", "Big Uploads", "FILES\\BIG\\"}}));
  board::WriteFile(dir + "/DIRS/BIG.DIR",
                   board::DirectoryBytes({board::MakeEntry("F00010.ZIP", 5, "old")}));
  std::string list;
  for (int i = 0; i < kUploads; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, i % 10 == 0 ? "F%05d.ZIP" : "F%05d.TXT", i);
    std::string content =
        i % 10 == 0 ? archive::ZipWithDiz("Upload " + std::to_string(i) + "\r\nsecond line\r\n")
                    : std::string(static_cast<size_t>(i % 97), 'x');
    board::WriteFile(dir + "/FILES/BIG/" + name, content);
    std::string line = name;
    line.resize(14, ' ');
    list += line + "Upload number " + std::to_string(i) + "\r\n";
    if (i % 500 == 7) list += line + "Listed again\r\n";
  }
  board::WriteFile(dir + "/FILES/BIG/FILES.BBS", list);
}

std::string VerboseTextOf(const std::string& verbose, const FileEntry& entry) {
  if (entry.verbose_offset < 0) return "<none>";
  return verbose.substr(static_cast<size_t>(entry.verbose_offset), entry.verbose_length);
}

TEST(CrashTest, KilledImportsEndAsAnUninterruptedOne) {
  testkit::TempDir reference;
  WriteBigUpload(reference.path());
  int64_t full_run = 0;
  ASSERT_EQ(testkit::TimedRunBinary({"add", "BIG", "/q"}, reference.path(), &full_run), 0);
  ASSERT_FALSE(board::FileExists(reference / "FILES/BIG/FILES.BBS"));

  testkit::TempDir crashed;
  WriteBigUpload(crashed.path());
  std::string original_verbose = board::ReadFile(crashed / "DATA/VERBOSE.DAT");
  std::mt19937 random(20261222);
  int64_t window = full_run * 2 / 3;
  int kills = 0;
  // Kill points spread over the first two thirds of a run, so most runs
  // are cut short; each new run starts the list from its top again. A run
  // that finished first gets its list back: importing a list again
  // replaces the same records, so the end must be the same.
  std::string list = board::ReadFile(crashed / "FILES/BIG/FILES.BBS");
  for (int attempt = 0; attempt < 100 && kills < 25; ++attempt) {
    if (!board::FileExists(crashed / "FILES/BIG/FILES.BBS"))
      board::WriteFile(crashed / "FILES/BIG/FILES.BBS", list);
    if (testkit::KillBinaryAtRandom({"add", "BIG", "/q"}, crashed.path(), random, window)) ++kills;
  }
  // Finish as a sysop would: run it again.
  if (board::FileExists(crashed / "FILES/BIG/FILES.BBS")) {
    ASSERT_EQ(testkit::WaitProgram(testkit::StartBinary({"add", "BIG", "/q"}, crashed.path())), 0);
  }
  std::printf("[ crash    ] %d kills during an import of %d uploads\n", kills, kUploads);
  EXPECT_EQ(kills, 25);

  std::vector<FileEntry> expected = board::Records(reference / "DIRS/BIG.DIR");
  std::vector<FileEntry> actual = board::Records(crashed / "DIRS/BIG.DIR");
  std::string expected_verbose = board::ReadFile(reference / "DATA/VERBOSE.DAT");
  std::string actual_verbose = board::ReadFile(crashed / "DATA/VERBOSE.DAT");
  ASSERT_EQ(actual.size(), expected.size()) << "a record was lost or duplicated";
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i) + " " + expected[i].name);
    EXPECT_EQ(VerboseTextOf(actual_verbose, actual[i]),
              VerboseTextOf(expected_verbose, expected[i]));
    FileEntry a = actual[i];
    FileEntry e = expected[i];
    a.verbose_offset = e.verbose_offset;
    EXPECT_EQ(board::EntryBytes(a), board::EntryBytes(e));
  }
  // The store only ever grew: what it held is still its first bytes.
  EXPECT_EQ(actual_verbose.compare(0, original_verbose.size(), original_verbose), 0);
}

}  // namespace
}  // namespace qfx
