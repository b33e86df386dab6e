/*
 * Checks how a folder's list of names answers a lookup by the name a record holds. The list is
 * filled either by hand with Add or from a directory with Read, and Find then gives the name as
 * the disk spells it. The tests cover the choice among names that differ only in case, a large
 * list, and reading one folder object twice.
 */
#include "store/area_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

// Turns a miss into "(none)", so that tables can expect one like any other result.
std::string Found(const AreaFolder& folder, std::string_view record_name) {
  std::optional<DiskName> name = folder.Find(record_name);
  return name ? std::string(name->view()) : "(none)";
}

// As the disk finds a name: as written when it is there, else the first
// in byte order of those equal to it ignoring case.
TEST(AreaFolderTest, FindsARecordsFileAsTheDiskDoes) {
  AreaFolder folder;
  for (const char* name : {"doom12.zip", "Tetris.Arj", "b.txt", "B.TXT", "b.Txt", "PLAIN.ZIP",
                           "caf\x82.zip", "much-too-long.zip", "kept.ZIP"}) {
    folder.Add(name);
  }
  // "b.TXT" equals none of the three spellings exactly, so B.TXT wins, as 'B' (0x42) sorts before
  // 'b' (0x62), though b.txt was added first. Case is ignored for ASCII letters only: \x90 is the
  // capital of \x82 in CP437 and still finds nothing. The last record is ten bytes long with its
  // NUL, which counts as part of the name.
  struct Case {
    std::string_view record, found;
  } cases[] = {
      {"DOOM12.ZIP", "doom12.zip"},
      {"doom12.zip", "doom12.zip"},
      {"TETRIS.ARJ", "Tetris.Arj"},
      {"PLAIN.ZIP", "PLAIN.ZIP"},
      {"plain.zip", "PLAIN.ZIP"},
      {"b.Txt", "b.Txt"},
      {"B.TXT", "B.TXT"},
      {"b.TXT", "B.TXT"},
      {"CAF\x82.ZIP", "caf\x82.zip"},
      {"CAF\x90.ZIP", "(none)"},
      {"GONE.ZIP", "(none)"},
      {"", "(none)"},
      {"KEPT.zip", "kept.ZIP"},
      {std::string_view("PLAIN.ZIP\0", 10), "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(folder, c.record), c.found) << c.record;
}

TEST(AreaFolderTest, HoldsTensOfThousandsOfNames) {
  AreaFolder folder;
  for (int n = 0; n < 40000; ++n) folder.Add("f" + std::to_string(n) + ".zip");
  // Looks up every 997th name in capitals, so no lookup can succeed by an exact match.
  for (int n = 0; n < 40000; n += 997) {
    EXPECT_EQ(Found(folder, "F" + std::to_string(n) + ".ZIP"), "f" + std::to_string(n) + ".zip");
  }
  EXPECT_EQ(Found(folder, "F40000.ZIP"), "(none)");
}

TEST(AreaFolderTest, ReadsTheAreasDirectoryOnDisk) {
  testkit::TempDir dir;
  ::mkdir((dir / "Files").c_str(), 0755);
  ::mkdir((dir / "Files/Games").c_str(), 0755);
  ::mkdir((dir / "Files/Games/sub.zip").c_str(), 0755);
  board::WriteFile(dir / "Files/Games/doom12.zip", "x");
  RealDisk disk({}, dir.path());
  AreaFolder folder;
  EXPECT_EQ(folder.Read(disk, "FILES\\GAMES\\"), 0);
  EXPECT_EQ(folder.name(), "Games");
  EXPECT_EQ(Found(folder, "DOOM12.ZIP"), "doom12.zip");
  EXPECT_EQ(Found(folder, "SUB.ZIP"), "(none)") << "a directory is no file";

  // The same object is read again: a failed read must also drop the names of the folder before.
  EXPECT_EQ(folder.Read(disk, "FILES\\GONE\\"), 3);
  EXPECT_EQ(Found(folder, "DOOM12.ZIP"), "(none)");
  EXPECT_EQ(folder.name(), "GONE") << "as stored where the disk has no such folder";
}

}  // namespace
}  // namespace qfx
