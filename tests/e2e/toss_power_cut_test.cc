// A power cut after every change a toss makes, by rename and by copy: what
// the cut leaves never loses a file, never shows a record without its file
// or two records of a name, and the next toss leaves the board as one
// uninterrupted toss did.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/real_disk.h"
#include "store/file_entry.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/crash_disk.h"
#include "support/run_helpers.h"
#include "support/split_disk.h"
#include "support/tic_builder.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;

// The files of the echoes, by name, and where each must end.
struct EchoFile {
  std::string name;
  std::string bytes;
  std::string area;  // its area's folder under FILES, or "bad"
};

const std::vector<EchoFile>& EchoFiles() {
  static const std::vector<EchoFile> files = {
      {"WOLF3D.ZIP", archive::ZipWithDiz("WOLFENSTEIN 3D\r\nShareware\r\n"), "GAMES"},
      {"KEEN4.ZIP", "keen, with Ldesc lines", "GAMES"},
      {"CRC.ZIP", "a CRC the TIC does not give", "bad"},
      {"PKZ204G.ZIP", "PKZIP 2.04g, again", "UTILS"},
  };
  return files;
}

void WriteEchoBoard(const std::string& dir) {
  tic::WriteTossBoard(dir, {"INBOUND IN", "AREA GAMES_ECHO GAMES /A",
                            "AREA UTILS_ECHO UTILS /R 42 Jane Q Uploader"});
  board::WriteFile(dir + "/FILES/UTILS/PKZ204G.ZIP", "PKZIP 2.04g, the old one");
  const std::vector<EchoFile>& files = EchoFiles();
  std::string in = dir + "/IN";
  tic::Drop(in, "A.TIC", tic::Fields().File(files[0].name).Desc("Wolfenstein 3D"), files[0].bytes);
  tic::Drop(in, "B.TIC", tic::Fields().File(files[1].name).Ldesc({"Commander Keen", "Episode 4"}),
            files[1].bytes);
  tic::Drop(in, "C.TIC", tic::Fields().File(files[2].name).Crc(0x0BADC0DE), files[2].bytes);
  tic::Drop(in, "D.TIC", tic::Fields().File("LATE.ZIP"), std::nullopt);
  // It replaces an editor besides its own name: that record and file go.
  board::WriteFile(dir + "/FILES/UTILS/QEDIT.ZIP", "an editor it replaces");
  tic::Drop(in, "E.TIC",
            tic::Fields().Area("UTILS_ECHO").File(files[3].name).Replaces({"PKZ*.ZIP", "QEDIT*.*"}),
            files[3].bytes);
  // Oldest first: A to E.
  int64_t now = static_cast<int64_t>(std::time(nullptr));
  for (int i = 0; i < 5; ++i) tic::SetAge(in + "/" + std::string(1, 'A' + i) + ".TIC", now, 5 - i);
}

// The board without the lock file, records shown with their texts.
using Board = board::Snapshot;

Board Take(const std::string& dir) { return board::TakeRecordsSnapshot(dir, {"IN/qfx-toss.lock"}); }

std::string Differences(const Board& expected, const Board& actual) {
  return board::ChangedFiles(expected, actual);
}

// What must hold the moment the power comes back, before any toss.
void ExpectNothingLost(const std::string& dir) {
  for (const char* area : {"GAMES", "UTILS"}) {
    std::map<std::string, int> names;
    for (const FileEntry& entry : board::Records(dir + "/DIRS/" + area + ".DIR")) {
      EXPECT_EQ(++names[entry.name], 1) << "two records of " << entry.name << " in " << area;
      for (const EchoFile& file : EchoFiles()) {
        if (file.name != entry.name || file.area != area) continue;
        // A record of a new file: the file is there, whole.
        if (entry.size != static_cast<int32_t>(file.bytes.size())) continue;
        EXPECT_EQ(board::ReadFile(dir + "/FILES/" + area + "/" + file.name), file.bytes);
      }
    }
  }
  for (const EchoFile& file : EchoFiles()) {
    std::string in = dir + "/IN/" + file.name;
    std::string final_place = file.area == "bad" ? dir + "/IN/bad/" + file.name
                                                 : dir + "/FILES/" + file.area + "/" + file.name;
    bool waiting = board::FileExists(in) && board::ReadFile(in) == file.bytes;
    bool placed = board::FileExists(final_place) && board::ReadFile(final_place) == file.bytes;
    EXPECT_TRUE(waiting || placed) << file.name << " lost";
  }
}

class TossPowerCutTest : public ::testing::Test {
 protected:
  TossPowerCutTest() { WriteEchoBoard(template_.path()); }

  void CutEverywhere(DiskInterface& below, const std::string& written_back) {
    testkit::TempDir reference;
    reference.CopyFrom(template_.path());
    CrashDisk counting(below);
    testkit::RunResult whole = testkit::RunInProcess({"toss"}, reference.path(), counting);
    ASSERT_EQ(whole.status, 1) << whole.errors;
    ASSERT_EQ(whole.output,
              "A.TIC: GAMES WOLF3D.ZIP tossed\r\nB.TIC: GAMES KEEN4.ZIP tossed\r\n"
              "C.TIC: bad: the CRC-32 of CRC.ZIP is " +
                  Hex(archive::Crc32(EchoFiles()[2].bytes)) +
                  ", Crc 0BADC0DE\r\nD.TIC: held: waiting for LATE.ZIP\r\n"
                  "UTILS QEDIT.ZIP: replaced by PKZ204G.ZIP, file deleted\r\n"
                  "E.TIC: UTILS PKZ204G.ZIP tossed\r\n3 files tossed, 1 held, 1 bad\r\n");
    ASSERT_FALSE(board::FileExists(reference / "FILES/UTILS/QEDIT.ZIP"));
    const int64_t changes = counting.changes();
    const Board expected = Take(reference.path());
    // What the toss reported is on disk already.
    counting.PowerCut();
    ASSERT_EQ(Differences(expected, Take(reference.path())), "") << "left unsynced";

    RealDisk real;
    for (int64_t cut = 1; cut <= changes; ++cut) {
      testkit::TempDir dir;
      dir.CopyFrom(template_.path());
      CrashDisk disk(below);
      disk.CutAfter(cut);
      testkit::RunInProcess({"toss"}, dir.path(), disk);
      SCOPED_TRACE("power lost after change " + std::to_string(cut) + ", " +
                   counting.log()[static_cast<size_t>(cut - 1)] +
                   "; written back: " + written_back);
      disk.PowerCut(written_back);
      ExpectNothingLost(dir.path());
      // Any other run meanwhile reads the board as it is; records written
      // back before their texts point past the store until the toss again.
      if (written_back.empty()) {
        EXPECT_EQ(testkit::RunInProcess({"list", "GAMES", "UTILS"}, dir.path(), real).status, 0);
      }
      testkit::RunResult again = testkit::RunInProcess({"toss"}, dir.path(), real);
      // The TIC that goes to BAD may be there already.
      EXPECT_TRUE(again.status == 0 || again.status == 1) << again.output << again.errors;
      // A cut between a removed record's sync and its file's deletion
      // leaves the file without its record, as qfx remove's do: the one
      // difference allowed, and only with the record gone.
      Board after = Take(dir.path());
      if (after.erase("FILES/UTILS/QEDIT.ZIP") > 0) {
        for (const FileEntry& entry : board::Records(dir / "DIRS/UTILS.DIR"))
          EXPECT_NE(entry.name, "QEDIT.ZIP") << "a removed record came back";
      }
      EXPECT_EQ(Differences(expected, after), "") << again.output;
      ExpectNothingLost(dir.path());
    }
  }

  static std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
  }

  testkit::TempDir template_;
};

TEST_F(TossPowerCutTest, EndsAsAnUninterruptedTossWhenFilesAreRenamed) {
  RealDisk real;
  CutEverywhere(real, "");
  // The kernel may write the records back before their texts are synced.
  CutEverywhere(real, ".DIR");
}

TEST_F(TossPowerCutTest, EndsAsAnUninterruptedTossWhenFilesAreCopied) {
  RealDisk real;
  testkit::SplitDisk split(real);
  CutEverywhere(split, "");
  CutEverywhere(split, ".DIR");
}

}  // namespace
}  // namespace qfx
