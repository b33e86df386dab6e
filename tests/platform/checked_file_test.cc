/*
 * Checks that disk failures reach the caller as a RunError whose place names the operation and the
 * path, and that the error line prints its code in three digits. Every fixture test starts from a
 * ten-byte file in its own scratch directory. ErrorOf turns a thrown error into a string, so that
 * one comparison covers code and place. CheckedFile runs over the real disk for positions and over
 * a FaultyDisk wrapped around it for failures.
 */
#include "platform/checked_file.h"

#include <gtest/gtest.h>

#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "support/board_builder.h"
#include "support/faulty_disk.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

TEST(RunErrorLineTest, ThreeDigitsAndThePlace) {
  EXPECT_EQ(RunErrorLine(RunError(2, "open FBASES.DAT")),
            "Runtime error 002 at open FBASES.DAT.\r\n");
  EXPECT_EQ(RunErrorLine(RunError(5, "open C:\\QF\\QF.DAT")),
            "Runtime error 005 at open C:\\QF\\QF.DAT.\r\n");
  EXPECT_EQ(RunErrorLine(RunError(101, "write standard output")),
            "Runtime error 101 at write standard output.\r\n");
  try {
    Fail(100, "read", "DIRS\\GAMES.DIR");
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 100);
    EXPECT_EQ(error.place(), "read DIRS\\GAMES.DIR");
  }
}

class CheckedFileTest : public ::testing::Test {
 protected:
  CheckedFileTest() { board::WriteFile(path_, "0123456789"); }

  // The run error of `f`, as "CODE PLACE", or "" when there is none.
  template <typename F>
  std::string ErrorOf(F&& f) {
    try {
      f();
    } catch (const RunError& error) {
      return std::to_string(error.code()) + " " + error.place();
    }
    return "";
  }

  ScratchDir dir_;
  // Must stay below dir_: members are initialised in the order of their declaration, and this one
  // is built from dir_.
  std::string path_ = dir_ / "F.DAT";
  RealDisk real_;
};

TEST_F(CheckedFileTest, EveryFailureNamesItsOperationAndFile) {
  struct Case {
    DiskOp op;
    Fault fault;
    OpenMode mode;
    std::string error;
  } cases[] = {
      {DiskOp::kOpen, Fault::Open(2), OpenMode::kReadWrite, "2 open "},
      {DiskOp::kOpen, Fault::Open(4), OpenMode::kCreate, "4 create "},
      {DiskOp::kSize, Fault::Of(FaultKind::kSizeError), OpenMode::kReadWrite, "100 size "},
      {DiskOp::kRead, Fault::Of(FaultKind::kReadError), OpenMode::kReadWrite, "100 read "},
      {DiskOp::kRead, Fault::Of(FaultKind::kShortRead), OpenMode::kReadWrite, "100 read "},
      {DiskOp::kRead, Fault::Of(FaultKind::kSeekError), OpenMode::kReadWrite, "100 read "},
      {DiskOp::kWrite, Fault::Of(FaultKind::kWriteError), OpenMode::kReadWrite, "101 write "},
      {DiskOp::kWrite, Fault::Of(FaultKind::kShortWrite), OpenMode::kReadWrite, "101 write "},
      {DiskOp::kClose, Fault::Of(FaultKind::kCloseError), OpenMode::kReadWrite, "5 close "},
  };
  for (const auto& c : cases) {
    // Written anew for each case, as an earlier case may have changed the first bytes with its
    // write of "ab".
    board::WriteFile(path_, "0123456789");
    FaultyDisk disk(real_);
    // Only the first operation of the kind fails, so the steps before it must succeed. One
    // sequence thus serves every row: a write row gets through open, size and read first.
    disk.FailNth(c.op, "F.DAT", 1, c.fault);
    std::string error = ErrorOf([&] {
      CheckedFile file(disk, path_, c.mode);
      file.Size();
      char buffer[4];
      file.ReadExact(0, buffer, 4);
      file.Write(0, "ab", 2);
      file.Close();
    });
    EXPECT_EQ(error, c.error + path_) << disk.LogText();
  }
}

TEST_F(CheckedFileTest, ReadsAndPositions) {
  CheckedFile file(real_, path_, OpenMode::kReadWrite);
  EXPECT_EQ(file.Size(), 10);
  char buffer[8];
  // Bytes 6 to 9 are the last four of the ten, so this read ends exactly at the end of the file.
  file.ReadExact(6, buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(ErrorOf([&] { file.ReadExact(7, buffer, 4); }), "100 read " + path_);  // past the end
  // From position 7 only three bytes are left. ReadSome reports the 3, and 0 beyond the end, where
  // ReadExact above ends in an error.
  EXPECT_EQ(file.ReadSome(7, buffer, 8), 3u);
  EXPECT_EQ(file.ReadSome(70, buffer, 8), 0u);
  // A negative position is named "seek" instead of the operation, but the code still tells the
  // direction: 100 for reads, 101 for writes.
  EXPECT_EQ(ErrorOf([&] { file.ReadExact(-1, buffer, 1); }), "100 seek " + path_);
  EXPECT_EQ(ErrorOf([&] { file.ReadSome(-1, buffer, 1); }), "100 seek " + path_);
  EXPECT_EQ(ErrorOf([&] { file.Write(-150, "x", 1); }), "101 seek " + path_);
  file.ReadExact(10, buffer, 0);  // nothing asked at the end: no error
  file.Close();
  file.Close();  // a second close does nothing
  EXPECT_EQ(board::ReadFile(path_), "0123456789");
}

}  // namespace
}  // namespace qfx
