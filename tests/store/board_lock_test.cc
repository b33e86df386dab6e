#include "store/board_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "support/board_builder.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

class BoardLockTest : public ::testing::Test {
 protected:
  BoardLockTest() : here_(dir_.path()) { board::WriteSampleBoard(dir_.path()); }

  testkit::BinaryResult Run(const std::vector<std::string>& args) {
    return testkit::RunBinary(args, dir_.path(), {"QFX_LOCK_TIMEOUT=0"});
  }

  testkit::TempDir dir_;
  testkit::ScopedChdir here_;
  RealDisk disk_;
};

// Held exclusive, no other run starts: each ends at once when it may not
// wait, with error 5 and a line that says why. Held shared, other runs
// that hold it shared go on, and only a pack waits.
TEST_F(BoardLockTest, ExclusiveKeepsEveryRunOutSharedOnlyAPack) {
  {
    BoardLock lock(disk_, LockKind::kExclusive, OpenMode::kReadWrite);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list", "GAMES"}, {"areas"}, {"check"}, {"flag", "GAMES", "/q"}, {"pack"}}) {
      testkit::BinaryResult run = Run(args);
      EXPECT_EQ(run.status, 5) << args[0];
      EXPECT_NE(run.err.find("the board stayed locked by another qfx run"), std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find("QFX_LOCK_TIMEOUT"), std::string::npos) << run.err;
    }
  }
  BoardLock lock(disk_, LockKind::kShared, OpenMode::kRead);
  EXPECT_EQ(Run({"list", "GAMES"}).status, 0);
  EXPECT_EQ(Run({"flag", "GAMES", "/q"}).status, 0);
  EXPECT_EQ(Run({"-n", "pack"}).status, 0);  // a dry run writes nothing
  EXPECT_EQ(Run({"pack"}).status, 5);
}

// The lock is one byte far past any end: the locks of the board's DOS
// programs, on any byte a DOS file can hold, never meet it.
TEST_F(BoardLockTest, RecordLocksOnQfDatDoNotMeetIt) {
  int fd = ::open("QF.DAT", O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock dos = {};
  dos.l_type = F_WRLCK;
  dos.l_whence = SEEK_SET;
  dos.l_start = 0;
  dos.l_len = int64_t{1} << 32;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &dos), 0);
  EXPECT_EQ(Run({"pack"}).status, 0);
  EXPECT_EQ(Run({"list", "GAMES"}).status, 0);
  ::close(fd);
}

// From shared to exclusive: waited for while another run holds it shared,
// given up (shared again) once it is no longer wanted.
TEST_F(BoardLockTest, TradedForExclusiveOnceOthersLetGo) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t other = ::fork();
  if (other == 0) {
    // Another run: holds it shared a while, then ends.
    BoardLock held(disk_, LockKind::kShared, OpenMode::kRead);
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(ready[1], &byte, 1);
    ::usleep(300 * 1000);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  BoardLock lock(disk_, LockKind::kShared, OpenMode::kReadWrite);
  int asked = 0;
  EXPECT_FALSE(lock.TradeForExclusive([&] { return ++asked < 3; }));
  EXPECT_EQ(lock.kind(), LockKind::kShared);
  EXPECT_TRUE(lock.TradeForExclusive([] { return true; }));
  EXPECT_EQ(lock.kind(), LockKind::kExclusive);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_EQ(Run({"list", "GAMES"}).status, 5);
  lock.BackToShared();
  EXPECT_EQ(Run({"list", "GAMES"}).status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace qfx
