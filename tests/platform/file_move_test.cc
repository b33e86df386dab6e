/*
 * Exercises moving a file, and the disk operations a move leans on, against a scratch directory
 * holding one dated file. The fixture writes that file and fixes its date; a test then calls
 * MoveFile or a disk method and checks both the returned code and what is really left on disk.
 * Most moves go straight to the real disk, while others wrap it so that a rename is refused, a
 * write fails or the changes stay in memory. Refusals come back as DOS codes, but a copy that
 * breaks midway throws RunError. The last test stands apart and checks the CRC routines by known
 * values and against a second implementation.
 */
#include "platform/file_move.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/crc32.h"
#include "platform/dos_error.h"
#include "platform/overlay_disk.h"
#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/faulty_disk.h"
#include "support/scratch_dir.h"
#include "support/split_disk.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;

// Follows links, as stat does. A path that cannot be read gives -1, which differs from the date
// the fixture sets, so a missing file also fails a date check.
time_t ModifiedAt(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// Sets access and modification time alike, in whole seconds so that st_mtime compares exactly. The
// ASSERT ends just this helper, not the test that called it.
void SetModified(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

using testkit::SplitDisk;

class FileMoveTest : public ::testing::Test {
 protected:
  // The member initialisers have already run when this body starts, so from_ is a full path inside
  // dir_. The date lies decades back: a copy that kept the time of copying instead would be told
  // apart at once.
  FileMoveTest() {
    dir_.MakeDir("in");
    dir_.MakeDir("area");
    board::WriteFile(from_, "the file's bytes");
    SetModified(from_, 760000000);
  }

  // A complete move means four things together: the source name is gone, the bytes are at the
  // target, the old date came along, and the intermediate copy named by MoveCopyName is no longer
  // there. It holds for the rename and the copy alike, so tests of both use it.
  void ExpectMoved(const std::string& to) {
    EXPECT_FALSE(board::FileExists(from_));
    EXPECT_EQ(board::ReadFile(to), "the file's bytes");
    EXPECT_EQ(ModifiedAt(to), 760000000);
    EXPECT_FALSE(board::FileExists(MoveCopyName(to)));
  }

  // Must stay ahead of from_ and to_, whose initialisers build their paths from it; members are
  // initialised in the order declared.
  ScratchDir dir_;
  std::string from_ = dir_ / "in/FILE.ZIP";
  std::string to_ = dir_ / "area/FILE.ZIP";
  RealDisk real_;
};

TEST_F(FileMoveTest, RenamesOverAFileOfTheName) {
  board::WriteFile(to_, "an older file");
  EXPECT_EQ(MoveFile(real_, from_, to_), kDosOk);
  ExpectMoved(to_);
}

TEST_F(FileMoveTest, CopiesWhereNoRenameCanGoAndKeepsTheDate) {
  // The wrapper stands between MoveFile and the real disk so that the move cannot end in a plain
  // rename. The older file at the target shows that the copy replaces it just as a rename would.
  SplitDisk split(real_);
  board::WriteFile(to_, "an older file");
  EXPECT_EQ(MoveFile(split, from_, to_), kDosOk);
  ExpectMoved(to_);
}

// /dev/shm is another file system on most machines: the real EXDEV.
TEST_F(FileMoveTest, CopiesAcrossRealFileSystems) {
  struct stat here, there;
  // Two directories are on different file systems when their st_dev differ. Without that, or
  // without write access, the rename below would succeed or fail for another reason, so the test
  // is skipped rather than failed.
  if (::stat(dir_.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to move to";
  // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
  // X's.
  char name[] = "/dev/shm/qfx-move-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  std::string other = name;
  // First shows that the bare rename is refused with the code for another device. The refusal must
  // leave from_ in place, since the next line moves the same file.
  EXPECT_EQ(real_.Rename(from_, other + "/FILE.ZIP"), kNotSameDevice);
  EXPECT_EQ(MoveFile(real_, from_, other + "/FILE.ZIP"), kDosOk);
  ExpectMoved(other + "/FILE.ZIP");
  // This directory lies outside dir_, so it has to be removed here by hand.
  fs::remove_all(other);
}

TEST_F(FileMoveTest, AFailedCopyLeavesTheFileWhereItWasAndNoPartBehind) {
  SplitDisk split(real_);
  FaultyDisk faulty(split);
  // Arms a failure of the first write that matches "qfx-copy". The faulty disk wraps the split
  // one, so the move is first turned away from renaming and then breaks while it writes its copy.
  faulty.FailNth(DiskOp::kWrite, "qfx-copy", 1);
  // A failure during the copy is thrown, unlike the refusals in SaysWhyNothingMoved, which are
  // returned as codes. The checks that follow want the source whole, no target and no partial
  // copy.
  EXPECT_THROW(MoveFile(faulty, from_, to_), RunError);
  EXPECT_EQ(board::ReadFile(from_), "the file's bytes");
  EXPECT_FALSE(board::FileExists(to_));
  EXPECT_FALSE(board::FileExists(MoveCopyName(to_)));
}

TEST_F(FileMoveTest, SaysWhyNothingMoved) {
  // A missing target directory is reported as a code and leaves the source alone; the link made
  // next needs from_ as its target.
  EXPECT_EQ(MoveFile(real_, from_, dir_ / "no/FILE.ZIP"), kPathNotFound);
  ASSERT_EQ(::symlink(from_.c_str(), (dir_ / "in/LINK.ZIP").c_str()), 0);
  // A link is never moved in place of a file.
  EXPECT_EQ(MoveFile(real_, dir_ / "in/LINK.ZIP", to_), kAccessDenied);
  // Checked after both refusals, so neither the missing directory nor the link may have cost the
  // file or left something at the target.
  EXPECT_TRUE(board::FileExists(from_));
  EXPECT_FALSE(board::FileExists(to_));
}

TEST_F(FileMoveTest, TellsWhatAPlaceHoldsWithoutFollowingALink) {
  ASSERT_EQ(::symlink(from_.c_str(), (dir_ / "in/LINK.ZIP").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir_ / "in/DANGLING.ZIP").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ / "area").c_str(), (dir_ / "in/DIRLINK").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir_ / "in/FIFO").c_str(), 0644), 0);
  // Each row pairs a path with what stands there itself. A link counts as a link whether it leads
  // to a file, to a directory or nowhere. The row with a slash after DIRLINK matters because a
  // plain lstat would follow the link there and report the directory. A missing parent gives
  // kNone, the same as a missing name.
  struct Case {
    std::string path;
    EntryKind occupant;
  } cases[] = {
      {dir_ / "in/FILE.ZIP", EntryKind::kFile},   {dir_ / "IN/file.zip", EntryKind::kFile},
      {dir_ / "in/LINK.ZIP", EntryKind::kLink},   {dir_ / "in/DANGLING.ZIP", EntryKind::kLink},
      {dir_ / "in/DIRLINK/", EntryKind::kLink},   {dir_ / "area/", EntryKind::kDirectory},
      {dir_ / "in/FIFO", EntryKind::kOther},      {dir_ / "in/NONE.ZIP", EntryKind::kNone},
      {dir_ / "none/NONE.ZIP", EntryKind::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(real_.KindOfItself(c.path), c.occupant) << c.path;
}

TEST_F(FileMoveTest, ReadsAFileOfItsOwnOnlyAndNeverThroughALink) {
  ASSERT_EQ(::symlink(from_.c_str(), (dir_ / "in/LINK.ZIP").c_str()), 0);
  ::chmod(from_.c_str(), 0444);
  std::unique_ptr<File> file;
  EXPECT_EQ(real_.Open(from_, OpenMode::kReadOwn, &file), kDosOk) << "read-only is no refusal";
  file.reset();
  EXPECT_EQ(real_.Open(dir_ / "in/LINK.ZIP", OpenMode::kReadOwn, &file), kAccessDenied);
  // The name in another case has to be matched to the entry on disk first, and the link found that
  // way must be refused as well.
  EXPECT_EQ(real_.Open(dir_ / "IN/link.zip", OpenMode::kReadOwn, &file), kAccessDenied);
  uint32_t crc = 0;
  // This form of FileCrc32 returns the code and hands the sum back through the pointer, so a
  // refused open can be told from a sum. It passes the open mode on, and the link is refused here
  // too.
  EXPECT_EQ(FileCrc32(real_, dir_ / "in/LINK.ZIP", OpenMode::kReadOwn, &crc), kAccessDenied);
  EXPECT_EQ(FileCrc32(real_, from_, OpenMode::kReadOwn, &crc), kDosOk);
  EXPECT_EQ(crc, archive::Crc32("the file's bytes"));
}

TEST_F(FileMoveTest, AMoveToAFreeNameReplacesOnlyAFileOfExactlyThatName) {
  // The final true tells MoveFile that the target name is free, which is the case for this first
  // move.
  EXPECT_EQ(MoveFile(real_, from_, to_, true), kDosOk);
  ExpectMoved(to_);
  // Told wrong, it still does what a rename does.
  board::WriteFile(from_, "the file's bytes");
  // The rewritten file would carry the present time, and ExpectMoved compares the date, so it has
  // to be set again before the move.
  SetModified(from_, 760000000);
  board::WriteFile(to_, "an older file");
  EXPECT_EQ(MoveFile(real_, from_, to_, true), kDosOk);
  ExpectMoved(to_);
  // A directory of another case than written: the whole road finds it.
  board::WriteFile(from_, "the file's bytes");
  SetModified(from_, 760000000);
  EXPECT_EQ(MoveFile(real_, from_, dir_ / "AREA/NEW.ZIP", true), kDosOk);
  // Reading through the lower-case directory shows that the file went into the existing "area" and
  // not into a new "AREA" beside it.
  EXPECT_EQ(board::ReadFile(dir_ / "area/NEW.ZIP"), "the file's bytes");
}

TEST_F(FileMoveTest, RemovesByTheNameAsWrittenOrInAnyCase) {
  EXPECT_EQ(real_.Remove(dir_ / "IN/file.zip"), kDosOk);
  EXPECT_FALSE(board::FileExists(from_));
  board::WriteFile(from_, "again");
  EXPECT_EQ(real_.Remove(from_), kDosOk);
  EXPECT_FALSE(board::FileExists(from_));
  EXPECT_EQ(real_.Remove(from_), kDosOk) << "a missing file is no error";
  EXPECT_EQ(real_.Remove(dir_ / "area"), kAccessDenied);
  EXPECT_TRUE(fs::is_directory(dir_ / "area"));
}

TEST_F(FileMoveTest, MakesDirectoriesOnceAndNoneInPlaceOfAFile) {
  bool made = false;
  // One call makes both missing levels, bad and deeper, and reports that something was made.
  EXPECT_EQ(real_.MakeDirectory(dir_ / "in/bad/deeper/", &made), kDosOk);
  EXPECT_TRUE(made);
  EXPECT_TRUE(fs::is_directory(dir_ / "in/bad/deeper"));
  // The flag still holds true from the first call, so finding it false below shows that the call
  // resets it when the directory was there already.
  EXPECT_EQ(real_.MakeDirectory(dir_ / "IN/BAD", &made), kDosOk);
  EXPECT_FALSE(made);
  EXPECT_EQ(real_.MakeDirectory(from_, &made), kAccessDenied);
  ASSERT_EQ(::symlink((dir_ / "area").c_str(), (dir_ / "in/DIRLINK").c_str()), 0);
  // A link to a directory is good enough where a directory is wanted: success, with nothing made.
  EXPECT_EQ(real_.MakeDirectory(dir_ / "in/DIRLINK", &made), kDosOk);
  EXPECT_FALSE(made);
}

// A dry run: the directory and what is moved into it exist for the rest
// of the run alone; the moved file keeps its date.
TEST_F(FileMoveTest, ADryRunMakesAndMovesInMemory) {
  OverlayDisk overlay(real_);
  bool made = false;
  ASSERT_EQ(overlay.MakeDirectory(dir_ / "in/bad/", &made), kDosOk);
  EXPECT_TRUE(made);
  EXPECT_EQ(overlay.KindOfItself(dir_ / "in/bad"), EntryKind::kDirectory);
  // Taken before the move, because afterwards the overlay no longer shows the source. The stamp is
  // compared with the one the overlay gives for the moved file.
  std::optional<FoundFile> before = real_.FindFile(from_);
  ASSERT_EQ(MoveFile(overlay, from_, dir_ / "in/bad/FILE.ZIP"), kDosOk);
  std::optional<FoundFile> moved = overlay.FindFile(dir_ / "in/bad/FILE.ZIP");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->dos_stamp, before->dos_stamp);
  EXPECT_EQ(FileCrc32(overlay, dir_ / "in/bad/FILE.ZIP"), archive::Crc32("the file's bytes"));
  EXPECT_EQ(overlay.KindOfItself(from_), EntryKind::kNone);
  {
    std::unique_ptr<File> note;
    // A second file is created in a directory that exists in memory alone. The braces let go of
    // the handle before the changes are read.
    ASSERT_EQ(overlay.Open(dir_ / "in/bad/FILE.ZIP.reason", OpenMode::kCreate, &note), kDosOk);
  }
  // The real disk is asked directly here, past the overlay: no directory was made and the source
  // still stands.
  EXPECT_FALSE(fs::exists(dir_ / "in/bad"));
  EXPECT_TRUE(board::FileExists(from_));
  std::vector<OverlayDisk::Change> changes = overlay.Changes();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes[0].kind, OverlayDisk::Change::kMadeDirectory);
}

TEST(Crc32Test, IsZipsCrcPieceByPieceAndOfAWholeFile) {
  const std::string check = "123456789";
  // 0xCBF43926 is the well-known check value of CRC-32 for the nine digits "123456789". The sum so
  // far goes in as the first argument, so 0 starts a new one, feeding "1234" and then "56789" must
  // give the same value, and an empty piece changes nothing.
  EXPECT_EQ(Crc32Update(0, check.data(), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32Update(Crc32Update(0, "1234", 4), "56789", 5), 0xCBF43926u);
  EXPECT_EQ(Crc32Update(0, "", 0), 0u);
  ScratchDir dir;
  std::string big(1 << 20, '\0');
  // The product alone repeats after 256 bytes, which would make all 4096-byte blocks equal. Adding
  // i / 4096 shifts each block by one: byte 0 is 0 and byte 4096 is 1. A block skipped, repeated
  // or read out of order therefore shows in the sum, and the nine bytes added below leave a short
  // last piece.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  big += check;
  board::WriteFile(dir / "BIG.BIN", big);
  RealDisk real;
  EXPECT_EQ(FileCrc32(real, dir / "BIG.BIN"), archive::Crc32(big));
  // The two-argument form has no code to return, so a file that cannot be opened is thrown as a
  // RunError.
  EXPECT_THROW(FileCrc32(real, dir / "NONE.BIN"), RunError);
}

}  // namespace
}  // namespace qfx
