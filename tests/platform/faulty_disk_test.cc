/*
 * Checks the disk wrapper that other tests use to provoke failures. FaultyDisk passes operations
 * on to a real disk, logs and counts them, and makes a chosen one fail. The choice is made by
 * position among all operations (FailAt) or among those of one kind on one path (FailNth), and it
 * has to be made before the operation runs. Script performs eight operations in a fixed order, so
 * an ordinal from 1 to 8 stands for a known one.
 */
#include "support/faulty_disk.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/dos_error.h"
#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

class FaultyDiskTest : public ::testing::Test {
 protected:
  // Also called directly by the tests that loop over cases: Script lengthens A.DAT and removes
  // B.DAT, and the next case needs both as they were.
  void SetUp() override {
    board::WriteFile(dir_ / "A.DAT", "0123456789");
    board::WriteFile(dir_ / "B.DAT", "abcdefghij");
  }

  // One of every operation: find, open, size, read, write, close, remove,
  // native-path.
  std::vector<int> Script(FaultyDisk& disk, std::string* read = nullptr) {
    std::vector<int> results;
    // Calls that return an optional are recorded as 0 or -1, the others by their error code.
    results.push_back(disk.FindFile(dir_ / "A.DAT") ? 0 : -1);
    std::unique_ptr<File> file;
    results.push_back(disk.Open(dir_ / "A.DAT", OpenMode::kReadWrite, &file));
    // Without a file the remaining six steps are left out, so a failed open gives a list of just
    // two results.
    if (!file) return results;
    int64_t size = 0;
    results.push_back(file->Size(&size));
    char buffer[10] = {};
    size_t done = 0;
    results.push_back(file->Read(0, buffer, sizeof buffer, &done));
    if (read) read->assign(buffer, done);
    // Position 10 is the end of the file, so the write adds three bytes and leaves the ten that
    // were read before it.
    results.push_back(file->Write(10, "XYZ", 3));
    results.push_back(file->Close());
    results.push_back(disk.Remove(dir_ / "B.DAT"));
    results.push_back(disk.NativePath(dir_ / "A.DAT") ? 0 : -1);
    return results;
  }

  ScratchDir dir_;
  RealDisk real_;
};

TEST_F(FaultyDiskTest, CountsAndLogsEveryOperationInOrder) {
  FaultyDisk disk(real_);
  std::string read;
  EXPECT_EQ(Script(disk, &read), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(read, "0123456789");
  EXPECT_EQ(disk.count(), 8);
  EXPECT_FALSE(disk.fired());
  const DiskOp order[] = {DiskOp::kFind,  DiskOp::kOpen,  DiskOp::kSize,   DiskOp::kRead,
                          DiskOp::kWrite, DiskOp::kClose, DiskOp::kRemove, DiskOp::kNativePath};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(disk.log()[i].op, order[i]) << i;
    // Index 6 is the remove, the one step that works on B.DAT.
    EXPECT_EQ(disk.log()[i].path, dir_ / (i == 6 ? "B.DAT" : "A.DAT"));
  }
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen, "A.DAT"), 1);
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen, "B.DAT"), 0);
  // The path operator binds tighter than the plus, so the path is put together before "read " goes
  // in front.
  EXPECT_EQ(Describe(disk.log()[3]), "read " + dir_ / "A.DAT");
  // The operations really happened.
  EXPECT_EQ(board::ReadFile(dir_ / "A.DAT"), "0123456789XYZ");
  EXPECT_FALSE(board::FileExists(dir_ / "B.DAT"));
}

TEST_F(FaultyDiskTest, FailsTheChosenOrdinalOnly) {
  struct Case {
    int64_t ordinal;
    // With nullopt the fault follows from the operation met at that ordinal: an open gives
    // kAccessDenied, a read kReadFault. A short read leaves the results at 0, since it reports no
    // error and shows only in the byte count.
    std::optional<Fault> fault;
    std::vector<int> results;
  } cases[] = {
      {1, std::nullopt, {-1, 0, 0, 0, 0, 0, 0, 0}},
      {2, std::nullopt, {0, kAccessDenied}},
      {2, Fault::Open(kTooManyOpenFiles), {0, kTooManyOpenFiles}},
      {3, std::nullopt, {0, 0, kReadFault, 0, 0, 0, 0, 0}},
      {4, std::nullopt, {0, 0, 0, kReadFault, 0, 0, 0, 0}},
      {4, Fault::Of(FaultKind::kShortRead), {0, 0, 0, 0, 0, 0, 0, 0}},
      {4, Fault::Of(FaultKind::kSeekError), {0, 0, 0, kReadFault, 0, 0, 0, 0}},
      {5, std::nullopt, {0, 0, 0, 0, kWriteFault, 0, 0, 0}},
      {6, std::nullopt, {0, 0, 0, 0, 0, kAccessDenied, 0, 0}},
      {6,
       Fault{FaultKind::kCloseError, kWriteFault, std::nullopt},
       {0, 0, 0, 0, 0, kWriteFault, 0, 0}},
      {7, std::nullopt, {0, 0, 0, 0, 0, 0, kAccessDenied, 0}},
      {8, std::nullopt, {0, 0, 0, 0, 0, 0, 0, -1}},
      {9, std::nullopt, {0, 0, 0, 0, 0, 0, 0, 0}},  // past the end: nothing fails
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ordinal);
    SetUp();
    FaultyDisk disk(real_);
    disk.FailAt(c.ordinal, c.fault);
    EXPECT_EQ(Script(disk), c.results);
    // Ordinal 9 lies behind the eight operations and never fires. For ordinal 2 the script stops
    // after two, and 2 <= 2 still holds.
    EXPECT_EQ(disk.fired(), c.ordinal <= disk.count());
    // Ordinals count from 1 and the log from 0, hence the i + 1 below.
    for (int64_t i = 0; i < disk.count(); ++i)
      EXPECT_EQ(disk.log()[static_cast<size_t>(i)].faulted, i + 1 == c.ordinal);
  }
}

TEST_F(FaultyDiskTest, ReadFaults) {
  FaultyDisk disk(real_);
  disk.FailNth(DiskOp::kRead, "A.DAT", 2, Fault::Of(FaultKind::kShortRead));
  std::unique_ptr<File> file;
  ASSERT_EQ(disk.Open(dir_ / "A.DAT", OpenMode::kRead, &file), 0);
  char buffer[10];
  // A value no read here can return, so an untouched `done` would be noticed.
  size_t done = 99;
  EXPECT_EQ(file->Read(0, buffer, 10, &done), 0);
  EXPECT_EQ(done, 10u);
  // The second read: half of it comes, and the rest of the buffer is spoilt.
  EXPECT_EQ(file->Read(0, buffer, 10, &done), 0);
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(std::string(buffer, 5), "01234");
  // The first read had filled these bytes correctly. That they differ now shows that the fault
  // overwrote them, so code that ignores `done` gets wrong data instead of passing by luck.
  EXPECT_NE(std::string(buffer + 5, 5), "56789");
  EXPECT_TRUE(disk.fired());
  // One fault per run.
  EXPECT_EQ(file->Read(0, buffer, 10, &done), 0);
  EXPECT_EQ(done, 10u);
  file->Close();

  FaultyDisk exact(real_);
  // Ordinal 2 is the read, after the open. The fault asks for 10 bytes to be delivered, which is
  // cut to 9 so that the read remains short.
  exact.FailAt(2, Fault{FaultKind::kShortRead, 0, 10});  // never all that was asked
  ASSERT_EQ(exact.Open(dir_ / "A.DAT", OpenMode::kRead, &file), 0);
  EXPECT_EQ(file->Read(0, buffer, 10, &done), 0);
  EXPECT_EQ(done, 9u);
  file->Close();
}

TEST_F(FaultyDiskTest, WriteFaults) {
  struct Case {
    Fault fault;
    std::string after;
  } cases[] = {
      {Fault::Of(FaultKind::kWriteError), "0123456789"},
      {Fault::Of(FaultKind::kSeekError), "0123456789"},
      {Fault::Of(FaultKind::kShortWrite), "0123456789AB"},  // half of it really written
      {Fault{FaultKind::kShortWrite, 0, 1}, "0123456789A"},
  };
  for (const auto& c : cases) {
    SetUp();
    FaultyDisk disk(real_);
    disk.FailNth(DiskOp::kWrite, "A.DAT", 1, c.fault);
    std::unique_ptr<File> file;
    ASSERT_EQ(disk.Open(dir_ / "A.DAT", OpenMode::kReadWrite, &file), 0);
    // All four faults return the same code, and only the file tells them apart: the short write
    // leaves half of the four bytes, "AB", or the one byte its count names.
    EXPECT_EQ(file->Write(10, "ABCD", 4), kWriteFault);
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(board::ReadFile(dir_ / "A.DAT"), c.after);
  }
}

TEST_F(FaultyDiskTest, ByKindAndPath) {
  FaultyDisk disk(real_);
  // Opens of A.DAT do not count towards the 2. The fault meets the second open of B.DAT, which is
  // the fourth open overall, and kCreate counts as an open like any other.
  disk.FailNth(DiskOp::kOpen, "B.DAT", 2, Fault::Open(kPathNotFound));
  std::unique_ptr<File> file;
  EXPECT_EQ(disk.Open(dir_ / "A.DAT", OpenMode::kRead, &file), 0);
  EXPECT_EQ(disk.Open(dir_ / "B.DAT", OpenMode::kRead, &file), 0);
  EXPECT_EQ(disk.Open(dir_ / "A.DAT", OpenMode::kRead, &file), 0);
  EXPECT_FALSE(disk.fired());
  EXPECT_EQ(disk.Open(dir_ / "B.DAT", OpenMode::kCreate, &file), kPathNotFound);
  EXPECT_TRUE(disk.fired());
  EXPECT_EQ(disk.Open(dir_ / "B.DAT", OpenMode::kRead, &file), 0);
  // A failed operation is logged and counted too, so it stands at index 3 and the total comes to
  // five.
  EXPECT_EQ(Describe(disk.log()[3]), "open " + dir_ / "B.DAT (failed)");
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen), 5);
}

TEST_F(FaultyDiskTest, AFaultThatDoesNotFitIsATestError) {
  FaultyDisk disk(real_);
  // FailNth is told the kind of operation and can refuse an unfitting fault at once. FailAt knows
  // only a position, so there the mismatch comes out when the first operation proves to be a find.
  EXPECT_THROW(disk.FailNth(DiskOp::kRead, "", 1, Fault::Open(5)), std::logic_error);
  disk.FailAt(1, Fault::Of(FaultKind::kShortWrite));
  EXPECT_THROW(disk.FindFile(dir_ / "A.DAT"), std::logic_error);
  // Each kind must offer at least one fault, and each fault it offers must fit it; otherwise a
  // test that walks through FaultsFor would skip a kind or end in the logic_error above.
  for (DiskOp op : {DiskOp::kFind, DiskOp::kOpen, DiskOp::kSize, DiskOp::kRead, DiskOp::kWrite,
                    DiskOp::kClose, DiskOp::kRemove, DiskOp::kNativePath}) {
    ASSERT_FALSE(FaultsFor(op).empty());
    for (const Fault& fault : FaultsFor(op)) EXPECT_TRUE(FaultFits(op, fault));
  }
}

}  // namespace
}  // namespace qfx
