// Faults of the real file system, no doubles: the built binary must stop
// with the right number and change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

// Spoils a fresh sample board in one way per row of a table, runs the built binary on it and
// checks how it stops. Each row's `arrange` does its damage before the first snapshot, so the
// damage itself does not count as a change. After the run the exit status, the end of one output
// stream and a second snapshot are compared. Failed opens end with 3 or 5 and a full standard
// output with 101; two rows expect 0, because a directory stands where the command can treat the
// file as empty.
struct RealFault {
  const char* label;
  // Gets the board's root without a trailing slash, so each path added to it starts with one.
  std::function<void(const std::string& dir)> arrange;
  std::vector<std::string> args;
  // In the failing rows this equals the number in the message: 5 goes with "Runtime error 005".
  int status;
  // The end of standard output, or of standard error for `on_stderr`.
  std::string ending;
  // Chooses two things at once: the stream that `ending` is compared with, and /dev/full as the
  // binary's standard output.
  bool on_stderr = false;
};

// Leaves the file readable, so these rows show that even `list` stops at a file it cannot write.
// The kernel does not enforce these bits for root.
void MakeReadOnly(const std::string& path) { ::chmod(path.c_str(), 0444); }

// The file has to go first, since create_directory does not replace a regular file. Opening a
// directory for writing fails for root too.
void ReplaceByDirectory(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
}

// Moves the data path alone; the directory files stay under DIRS. The path needs its closing
// backslash, as the messages show it joined directly to FBASES.DAT.
void SetDataPath(const std::string& dir, const std::string& data_path) {
  board::WriteFile(dir + "/QF.DAT", board::HostSettingsBytes(data_path, "DIRS\\", 2));
}

// Gives `add` one pending upload, an archive and the FILES.BBS line naming it, so that the run has
// work which leads it to the spoiled file.
void DropUpload(const std::string& dir) {
  board::WriteFile(dir + "/FILES/GAMES/NEW.ZIP", archive::ZipWithDiz("New\r\n"));
  board::WriteFile(dir + "/FILES/GAMES/FILES.BBS", "NEW.ZIP       A new one\r\n");
}

TEST(RealFaultsTest, StopWithTheirNumberAndChangeNothing) {
  // Because endings are compared, a row may include the area header before the message, as the
  // read-only refresh row does, or leave it out.
  const std::vector<RealFault> cases = {
      {"read-only directory file, list",
       [](const std::string& d) { MakeReadOnly(d + "/DIRS/GAMES.DIR"); },
       {"list", "GAMES"},
       5,
       "Runtime error 005 at open DIRS\\GAMES.DIR.\r\n"},
      {"read-only directory file, refresh",
       [](const std::string& d) { MakeReadOnly(d + "/DIRS/GAMES.DIR"); },
       {"refresh", "GAMES"},
       5,
       "GAMES FILES\\GAMES\\ - Runtime error 005 at open DIRS\\GAMES.DIR.\r\n"},
      {"read-only directory file, flag",
       [](const std::string& d) { MakeReadOnly(d + "/DIRS/GAMES.DIR"); },
       {"flag", "+F", "GAMES"},
       5,
       "GAMES FILES\\GAMES\\ - Runtime error 005 at open DIRS\\GAMES.DIR.\r\n"},
      {"read-only directory file, add",
       [](const std::string& d) {
         DropUpload(d);
         MakeReadOnly(d + "/DIRS/GAMES.DIR");
       },
       {"add", "GAMES"},
       5,
       "Runtime error 005 at open DIRS\\GAMES.DIR.\r\n"},
      {"read-only VERBOSE.DAT, list",
       [](const std::string& d) { MakeReadOnly(d + "/DATA/VERBOSE.DAT"); },
       {"list", "GAMES"},
       5,
       "Runtime error 005 at open DATA\\VERBOSE.DAT.\r\n"},
      {"read-only VERBOSE.DAT, add",
       [](const std::string& d) {
         DropUpload(d);
         MakeReadOnly(d + "/DATA/VERBOSE.DAT");
       },
       {"add", "GAMES"},
       5,
       "Runtime error 005 at open DATA\\VERBOSE.DAT.\r\n"},
      {"read-only QF.DAT",
       [](const std::string& d) { MakeReadOnly(d + "/QF.DAT"); },
       {"list"},
       5,
       "\r\nQuillfen Tool version 0.42 --- Written by Pellworth, 03-22-1994\r\n\r\n"
       "Runtime error 005 at open QF.DAT.\r\n"},
      {"missing catalogue directory",
       [](const std::string& d) { SetDataPath(d, "NODIR\\"); },
       {"list", "GAMES"},
       3,
       "Runtime error 003 at open NODIR\\FBASES.DAT.\r\n"},
      {"catalogue is a directory",
       [](const std::string& d) { ReplaceByDirectory(d + "/DATA/FBASES.DAT"); },
       {"list", "GAMES"},
       5,
       "Runtime error 005 at open DATA\\FBASES.DAT.\r\n"},
      {"directory file is a directory, refresh",
       [](const std::string& d) { ReplaceByDirectory(d + "/DIRS/GAMES.DIR"); },
       {"refresh", "GAMES"},
       5,
       "Runtime error 005 at open DIRS\\GAMES.DIR.\r\n"},
      {"directory file is a directory, list",
       [](const std::string& d) { ReplaceByDirectory(d + "/DIRS/GAMES.DIR"); },
       {"list", "GAMES"},
       0,
       "There are 0 Files in this area totalling 0 Kilobytes.\r\n" + std::string(78, '=') +
           "\r\n\r\n"},
      {"unmapped drive",
       [](const std::string& d) { SetDataPath(d, "Q:\\DATA\\"); },
       {"list", "GAMES"},
       3,
       "Runtime error 003 at open Q:\\DATA\\FBASES.DAT.\r\n"},
      {"FILES.BBS is a directory",
       [](const std::string& d) { ::mkdir((d + "/FILES/GAMES/FILES.BBS").c_str(), 0755); },
       {"add", "GAMES"},
       0,
       "GAMES FILES\\GAMES\\ - No new files to add\r\n"},
      {"standard output is full",
       [](const std::string&) {},
       {"list", "GAMES"},
       101,
       "Runtime error 101 at write standard output.\r\n"
       "qfx: write standard output: No space left on device\n",
       true},
  };
  for (const RealFault& c : cases) {
    SCOPED_TRACE(c.label);
    // A new board for each row keeps one row's damage out of the next.
    testkit::TempDir dir;
    board::WriteSampleBoard(dir.path());
    c.arrange(dir.path());
    board::Snapshot before = board::TakeSnapshot(dir.path(), {.skip_announcement = true});
    // Writes to /dev/full fail with ENOSPC, which gives the "No space left on device" text of the
    // last row.
    testkit::BinaryResult run =
        testkit::RunBinary(c.args, dir.path(), {}, c.on_stderr ? "/dev/full" : "");
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const std::string& text = c.on_stderr ? run.err : run.out;
    // Must stop the test here: with a shorter text the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(text.size(), c.ending.size()) << text;
    EXPECT_EQ(text.substr(text.size() - c.ending.size()), c.ending);
    EXPECT_EQ(
        board::ChangedFiles(board::TakeSnapshot(dir.path(), {.skip_announcement = true}), before),
        "");
  }
}

}  // namespace
}  // namespace qfx
