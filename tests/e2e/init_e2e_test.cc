// qfx init through the built binary: the empty directory file and the
// file directory it makes, with the permissions of their neighbours, what
// it leaves alone, what it refuses, and its dry run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/record_checks.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RealPath;
using testkit::RunBinary;
using testkit::TempDir;

// The wording is the same whether the area is typed as games or GAMES, because the name printed is
// the catalogue's. A dry run prints this line too, so a change to it touches the table and the
// dry-run test alike.
const std::string kMadeGames = "GAMES: created the directory file DIRS\\GAMES.DIR\r\n";

// A board whose catalogue has GAMES (FILES\GAMES\), UTILS, an area on
// drive C: and one whose name no file may have; UTILS has its directory
// file, no other area has.
class InitE2eTest : public ::testing::Test {
 protected:
  // The framework calls this before each test, and Cases calls it again for each row. Running it
  // twice on one directory has to stay harmless.
  void SetUp() override {
    board::WriteBoardFrame(dir_.path(),
                           {{"GAMES", "Games", "FILES\\GAMES\\"},
                            {"UTILS", "Utilities", "FILES\\UTILS\\"},
                            {"CDROM", "On a drive", "C:\\CD\\ROM\\"},
                            {"A*B", "Starred", "FILES\\STAR\\"}},
                           2);
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "");
    // UTILS.DIR is the one directory file on the board. It serves both as the file init must leave
    // alone and as the neighbour whose permissions a new file copies.
    board::WriteFile(dir_ / "DIRS/UTILS.DIR",
                     board::DirectoryBytes({board::MakeEntry("X.ZIP", 1)}));
  }
  const std::string& dir() const { return dir_.path(); }
  std::string Path(const std::string& relative) const { return dir_ / relative; }
  // lstat looks at the name itself, so a link to a directory gives false, as does a path that is
  // missing.
  static bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  TempDir dir_;
};

TEST_F(InitE2eTest, Cases) {
  // A row with a null setup runs on the board as SetUp leaves it. The made list is checked only
  // for presence, so an empty list does not by itself prove that nothing was made; the exact out
  // and err texts carry that.
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> setup;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> made;  // then there, relative to the board
  } cases[] = {
      {"a directory file made", nullptr, {"init", "games"}, 0, kMadeGames, "", {"DIRS/GAMES.DIR"}},
      {"and the file directory when it is missing",
       [](const std::string& d) { ::rmdir((d + "/FILES/GAMES").c_str()); },
       {"init", "GAMES"},
       0,
       "GAMES: made the file directory FILES\\GAMES\\\r\n" + kMadeGames,
       "",
       {"FILES/GAMES", "DIRS/GAMES.DIR"}},
      {"one there already is left alone",
       nullptr,
       {"init", "UTILS", "GAMES"},
       0,
       "UTILS: the directory file DIRS\\UTILS.DIR is there already; left alone\r\n" + kMadeGames,
       "",
       {"DIRS/GAMES.DIR"}},
      {"in any case of its name",
       [](const std::string& d) { board::WriteFile(d + "/DIRS/games.dir", ""); },
       {"init", "GAMES"},
       0,
       "GAMES: the directory file DIRS\\GAMES.DIR is there already; left alone\r\n",
       "",
       {}},
      {"an area on a mapped drive",
       nullptr,
       {"init", "CDROM"},
       0,
       "CDROM: made the file directory C:\\CD\\ROM\\\r\n"
       "CDROM: created the directory file DIRS\\CDROM.DIR\r\n",
       "",
       {"CD/ROM", "DIRS/CDROM.DIR"}},
      {"an area the catalogue lacks, the rest done",
       nullptr,
       {"init", "GMAES", "GAMES"},
       1,
       kMadeGames,
       "qfx: warning: no file area GMAES in the catalogue (did you mean 'GAMES'?)\n",
       {"DIRS/GAMES.DIR"}},
      {"a link that leads nowhere is never followed",
       [](const std::string& d) { ::symlink("ELSEWHERE.DIR", (d + "/DIRS/GAMES.DIR").c_str()); },
       {"init", "GAMES"},
       1,
       "",
       "qfx: warning: GAMES: DIRS\\GAMES.DIR is no file (a link that leads nowhere, a directory "
       "or another kind); no directory file made\n",
       {}},
      {"a file where the file directory belongs",
       [](const std::string& d) {
         ::rmdir((d + "/FILES/GAMES").c_str());
         // The empty directory has to go first, since a plain file cannot take a name that a
         // directory holds. GAMES.DIR is still made in this row, and status 1 reports the half
         // that could not be done.
         board::WriteFile(d + "/FILES/GAMES", "");
       },
       {"init", "GAMES"},
       1,
       kMadeGames,
       "qfx: warning: GAMES: the file directory FILES\\GAMES\\ is no directory; nothing made "
       "there\n",
       {"DIRS/GAMES.DIR"}},
      {"a catalogue name no file may have",
       nullptr,
       {"init", "A*B"},
       1,
       "",
       "qfx: warning: A*B: the catalogue's name cannot name a directory file: name holds a "
       "character DOS forbids in a name\n",
       {}},
      {"no area", nullptr, {"init"}, 64, "", "qfx: init: name an AREA; see qfx init --help\n", {}},
      {"an option it lacks",
       nullptr,
       {"init", "--force", "GAMES"},
       64,
       "",
       "qfx: init: unknown option '--force'; see qfx init --help\n",
       {}},
  };
  for (const Case& c : cases) {
    SetUp();
    // Each row works in its own copy, so files made or links planted by one row cannot change the
    // result of the next.
    TempDir fresh;
    fresh.CopyFrom(dir());
    // A std::function built from nullptr tests false, and calling it would throw, hence the check.
    // The setup gets the copy's path and so leaves the fixture's board alone.
    if (c.setup) c.setup(fresh.path());
    BinaryResult r = RunBinary(c.args, fresh.path(), {"QFX_DRIVE_C=" + fresh.path()});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    for (const std::string& made : c.made)
      EXPECT_TRUE(board::FileExists(fresh / made)) << c.what << ": " << made;
    // A directory file just made must be empty. Rows that end with another status skip this check,
    // as does the games.dir row where the file system tells upper from lower case.
    if (board::FileExists(fresh / "DIRS/GAMES.DIR") && c.status == 0) {
      EXPECT_EQ(board::ReadFile(fresh / "DIRS/GAMES.DIR"), "") << c.what;
    }
    // The planted link is relative, so it points to DIRS/ELSEWHERE.DIR. Creating GAMES.DIR through
    // the link would make that file, which is what this line would catch.
    EXPECT_FALSE(board::FileExists(fresh / "DIRS/ELSEWHERE.DIR")) << c.what;
  }
}

// The new directory file serves the board as the others do: their
// permissions and, for root, their owner; without any, the catalogue's.
TEST_F(InitE2eTest, TakesThePermissionsAndOwnerOfTheOthers) {
  ::chmod(Path("DIRS/UTILS.DIR").c_str(), 0660);
  // Only root can give a file to another user, so the owner is set and compared only then; other
  // users still check the permissions.
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(Path("DIRS/UTILS.DIR").c_str(), 4321, 8765), 0);
  }
  BinaryResult r = RunBinary({"init", "GAMES"}, dir());
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(::stat(Path("DIRS/GAMES.DIR").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits: 0100660 becomes 0660. Creation
  // under a umask of 022 alone could give no more than 0640, so the exact match shows that the
  // mode is copied.
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  }

  ::unlink(Path("DIRS/GAMES.DIR").c_str());
  ::unlink(Path("DIRS/UTILS.DIR").c_str());
  ::chmod(Path("DATA/FBASES.DAT").c_str(), 0604);
  // Both directory files are gone by now, so no neighbour is left to copy from and 0604 has to
  // come from FBASES.DAT.
  r = RunBinary({"init", "GAMES"}, dir());
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(::stat(Path("DIRS/GAMES.DIR").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  // A file directory made takes the permissions of the one it is made in.
  ::rmdir(Path("FILES/UTILS").c_str());
  ::chmod(Path("FILES").c_str(), 02770);
  r = RunBinary({"init", "UTILS"}, dir());
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(::stat(Path("FILES/UTILS").c_str(), &st), 0);
  // 07777 also keeps the set-group-ID bit, so the leading 2 of 02770 is compared as well; a mask
  // of 0777 would let its loss pass.
  EXPECT_EQ(st.st_mode & 07777, 02770u);
}

TEST_F(InitE2eTest, DryRunSaysWhatItWouldMakeAndMakesNothing) {
  ::rmdir(Path("FILES/GAMES").c_str());
  // The snapshot is taken after the rmdir, so the test's own change does not count as one made by
  // the run.
  board::Snapshot before = board::TakeSnapshot(dir());
  BinaryResult r = RunBinary({"-n", "init", "GAMES", "UTILS"}, dir());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "GAMES: made the file directory FILES\\GAMES\\\r\n" + kMadeGames +
                "UTILS: the directory file DIRS\\UTILS.DIR is there already; left alone\r\n");
  // Standard error shows resolved paths, and the temporary directory may itself be reached through
  // a link, so the expected text needs the real path.
  std::string board = RealPath(dir());
  EXPECT_EQ(r.err,
            "qfx: dry run: no board file was changed; the run would have changed:\n"
            "qfx:   FILES\\GAMES\\ (" +
                board +
                "/FILES/GAMES/): directory made\n"
                "qfx:   DIRS\\GAMES.DIR (" +
                board + "/DIRS/GAMES.DIR): created, 0 bytes\n");
  EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir())), "");
  // Checked on its own, so the test does not rest on whether a snapshot takes in empty
  // directories.
  EXPECT_FALSE(IsDirectory(Path("FILES/GAMES")));
}

// A drive without its variable is a setup mistake, as everywhere.
TEST_F(InitE2eTest, AnUnmappedDriveEndsTheRun) {
  // No drive variable is passed here, unlike in the table, where the same area succeeds with
  // QFX_DRIVE_C set.
  BinaryResult r = RunBinary({"init", "CDROM"}, dir());
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "Runtime error 003 at find C:\\CD\\ROM\\.\r\n");
  EXPECT_NE(r.err.find("set QFX_DRIVE_C"), std::string::npos) << r.err;
  // The run stops while looking for the file directory, so it must not leave a directory file
  // behind for an area it could not finish.
  EXPECT_FALSE(board::FileExists(Path("DIRS/CDROM.DIR")));
}

}  // namespace
}  // namespace qfx
