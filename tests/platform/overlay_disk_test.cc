/*
 * Checks that changes made through an OverlayDisk are seen by later calls on it while the real
 * directory keeps its contents. The fixture lays two files and a subdirectory on disk and notes
 * their state, and the tests write, remove and create through the overlay. They then read back
 * through it, look at the list of changes it reports, and compare the disk with the noted state.
 * Refusals are covered as well, since a dry run should meet the same errors as a real one.
 */
#include "platform/overlay_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using Change = OverlayDisk::Change;

class OverlayDiskTest : public ::testing::Test {
 protected:
  // The files must be written before the snapshot is taken, and both before a test touches the
  // overlay; before_ is what the disk has to look like at the end.
  void SetUp() override {
    board::WriteFile(dir_ / "DATA.BIN", "0123456789");
    board::WriteFile(dir_ / "GONE.TXT", "soon gone");
    ::mkdir((dir_ / "SUB").c_str(), 0755);
    before_ = Files();
  }
  // Reads the disk directly and not through the overlay, so a change that leaked out would show. A
  // missing file adds "-", and NEW.TXT adds text just when it really exists.
  std::string Files() {
    std::string all;
    for (const char* name : {"DATA.BIN", "GONE.TXT"})
      all += board::FileExists(dir_ / name) ? board::ReadFile(dir_ / name) : "-";
    all += board::FileExists(dir_ / "NEW.TXT") ? "new" : "";
    return all;
  }
  std::string Read(const std::string& path) {
    CheckedFile file(overlay_, path, OpenMode::kRead);
    std::string bytes(static_cast<size_t>(file.Size()), '\0');
    file.ReadExact(0, bytes.data(), bytes.size());
    return bytes;
  }
  // A negative offset stands for the end of the file as the overlay sees it at that moment. The
  // explicit Close lets a failure on closing surface here.
  void Write(const std::string& path, OpenMode mode, int64_t offset, const std::string& bytes) {
    CheckedFile file(overlay_, path, mode);
    file.Write(offset < 0 ? file.Size() : offset, bytes.data(), bytes.size());
    file.Close();
  }

  // The order matters: real_ resolves relative names such as "DATA.BIN" against dir_, and overlay_
  // is built on real_, so each must exist before the next.
  testkit::TempDir dir_;
  RealDisk real_{EnvironmentDriveMap(), dir_.path()};
  OverlayDisk overlay_{real_};
  std::string before_;
};

TEST_F(OverlayDiskTest, LaterReadsSeeTheChangesAndTheDiskNone) {
  // Traced from 0123456789: "ab" at 2 gives 01ab456789, the append adds XYZ at 10, "c" at 3 turns
  // the b into c, and "!" at 15 leaves bytes 13 and 14 as zeros. That makes 16 bytes, and the
  // expected string is given its length because it holds zeros.
  Write("DATA.BIN", OpenMode::kReadWrite, 2, "ab");
  Write("DATA.BIN", OpenMode::kAppend, -1, "XYZ");
  Write("DATA.BIN", OpenMode::kReadWrite, 3, "c");   // inside and touching the first piece
  Write("DATA.BIN", OpenMode::kReadWrite, 15, "!");  // past the end: a hole of zeros
  EXPECT_EQ(Read("DATA.BIN"), std::string("01ac456789XYZ\0\0!", 16));
  ASSERT_TRUE(overlay_.FindFile("data.bin"));  // any case names the same file
  EXPECT_EQ(overlay_.FindFile("data.bin")->size, 16);

  Write("NEW.TXT", OpenMode::kCreate, 0, "fresh");
  Write("new.txt", OpenMode::kAppend, -1, " text");
  EXPECT_EQ(Read("NEW.TXT"), "fresh text");
  // The file exists in memory alone, so there is no path on disk to hand to anything outside.
  EXPECT_FALSE(overlay_.NativePath("NEW.TXT"));

  EXPECT_EQ(overlay_.Remove("GONE.TXT"), kDosOk);
  EXPECT_FALSE(overlay_.FindFile("GONE.TXT"));
  std::unique_ptr<File> file;
  // The real file is still there, so this shows that the overlay's own record of the removal comes
  // first.
  EXPECT_EQ(overlay_.Open("GONE.TXT", OpenMode::kRead, &file), kFileNotFound);
  EXPECT_EQ(overlay_.Remove("NOWHERE.TXT"), kDosOk);

  std::vector<DirectoryEntry> entries;
  // The empty path lists the starting directory. The listing has to merge both sides: GONE.TXT is
  // left out, NEW.TXT is added, and SUB is absent because it is no file.
  ASSERT_EQ(overlay_.ListDirectory("", &entries), kDosOk);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DATA.BIN", "NEW.TXT"}));

  EXPECT_EQ(Files(), before_);
}

TEST_F(OverlayDiskTest, ChangesTellWhatWouldRemain) {
  // The ranges reported are half-open and compare contents, not writes. "01X3" at 0 differs from
  // 0123 at byte 2 alone, giving {2, 3}; "6Y8Z" at 6 differs at 7 and 9, giving {7, 8} and {9,
  // 10}. The four appended bytes show in the final size of 14 and not among the ranges.
  Write("DATA.BIN", OpenMode::kReadWrite, 0, "01X3");  // one byte differs
  Write("DATA.BIN", OpenMode::kReadWrite, 6, "6Y8Z");  // two more, apart
  Write("DATA.BIN", OpenMode::kAppend, -1, "tail");
  Write("GONE.TXT", OpenMode::kCreate, 0, "anew");
  Write("NEW.TXT", OpenMode::kCreate, 0, "made");
  Write("SUB/TEMP.TXT", OpenMode::kCreate, 0, "short-lived");
  ASSERT_EQ(overlay_.Remove("SUB/TEMP.TXT"), kDosOk);  // created and removed: no change

  std::vector<Change> changes = overlay_.Changes();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].kind, Change::kModified);
  EXPECT_EQ(changes[0].path, "DATA.BIN");
  // The path is resolved first because the reported one has its links resolved, and the temporary
  // directory may itself be reached through a link.
  EXPECT_EQ(changes[0].native_path, testkit::RealPath(dir_.path()) + "/DATA.BIN");
  EXPECT_EQ(changes[0].original_size, 10);
  EXPECT_EQ(changes[0].final_size, 14);
  EXPECT_EQ(changes[0].changed,
            (std::vector<std::pair<int64_t, int64_t>>{{2, 3}, {7, 8}, {9, 10}}));
  // Creating over an existing file counts as a replacement, with both sizes kept: 9 bytes of "soon
  // gone" become 4 of "anew".
  EXPECT_EQ(changes[1].kind, Change::kReplaced);
  EXPECT_EQ(changes[1].final_size, 4);
  EXPECT_EQ(changes[1].original_size, 9);
  EXPECT_EQ(changes[2].kind, Change::kCreated);
  EXPECT_EQ(changes[2].final_size, 4);

  EXPECT_EQ(Files(), before_);
}

TEST_F(OverlayDiskTest, RewritingTheSameBytesIsNoChangeAndDeletingIsOne) {
  // These are the bytes already there, so the write happens but must not be reported; the removal
  // is the one change left.
  Write("DATA.BIN", OpenMode::kReadWrite, 0, "0123");
  ASSERT_EQ(overlay_.Remove("GONE.TXT"), kDosOk);
  std::vector<Change> changes = overlay_.Changes();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, Change::kDeleted);
  EXPECT_EQ(changes[0].path, "GONE.TXT");
}

TEST_F(OverlayDiskTest, OpensFailAsTheyWouldForReal) {
  ::chmod((dir_ / "DATA.BIN").c_str(), 0444);
  std::unique_ptr<File> file;
  // The mode bits of the real file decide, even though the write would have stayed in memory. A
  // dry run that let it pass would promise something the real run could not do.
  EXPECT_EQ(overlay_.Open("DATA.BIN", OpenMode::kReadWrite, &file), kAccessDenied);
  EXPECT_EQ(overlay_.Open("DATA.BIN", OpenMode::kCreate, &file), kAccessDenied);
  EXPECT_EQ(overlay_.Open("MISSING.DAT", OpenMode::kReadWrite, &file), kFileNotFound);
  EXPECT_EQ(overlay_.Open("NODIR\\NEW.TXT", OpenMode::kCreate, &file), kPathNotFound);
  EXPECT_EQ(overlay_.Open("SUB", OpenMode::kCreate, &file), kAccessDenied);
  EXPECT_TRUE(overlay_.Changes().empty());
}

// A dry run's new data file and directory are there for the rest of the
// run, and nowhere on the disk.
TEST_F(OverlayDiskTest, NewFilesAndDirectoriesStayInMemory) {
  ::symlink("nowhere", (dir_ / "DANGLE").c_str());
  std::unique_ptr<File> file;
  EXPECT_EQ(overlay_.Open("DATA.BIN", OpenMode::kCreateNew, &file), kFileExists);
  // A link that leads nowhere still occupies its name, so a new file cannot be made there.
  EXPECT_EQ(overlay_.Open("DANGLE", OpenMode::kCreateNew, &file), kFileExists);
  EXPECT_EQ(overlay_.Open("NODIR\\NEW.DIR", OpenMode::kCreateNew, &file), kPathNotFound);
  ASSERT_EQ(overlay_.Open("NEW.DIR", OpenMode::kCreateNew, &file), kDosOk);
  file->Close();
  EXPECT_EQ(overlay_.Open("new.dir", OpenMode::kCreateNew, &file), kFileExists);
  EXPECT_EQ(static_cast<int>(overlay_.KindOf("NEW.DIR")), static_cast<int>(EntryKind::kFile));

  bool made = false;
  EXPECT_EQ(overlay_.MakeDirectory("SUB\\", &made), kDosOk);
  EXPECT_FALSE(made);
  EXPECT_EQ(overlay_.MakeDirectory("DATA.BIN", &made), kAccessDenied);
  ASSERT_EQ(overlay_.MakeDirectory("FILES\\NEW\\", &made), kDosOk);
  EXPECT_TRUE(made);
  EXPECT_EQ(static_cast<int>(overlay_.KindOf("files\\new")),
            static_cast<int>(EntryKind::kDirectory));
  EXPECT_EQ(overlay_.MakeDirectory("FILES\\NEW", &made), kDosOk);
  EXPECT_FALSE(made);

  std::vector<Change> changes = overlay_.Changes();
  // The two levels FILES and NEW were made by one call and are reported as one change, under the
  // path as it was written. The directory stands ahead of NEW.DIR although the file was created
  // first.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].kind, Change::kMadeDirectory);
  EXPECT_EQ(changes[0].path, "FILES\\NEW\\");
  EXPECT_EQ(changes[1].kind, Change::kCreated);
  EXPECT_EQ(changes[1].final_size, 0);
  EXPECT_FALSE(board::FileExists(dir_ / "NEW.DIR"));
  EXPECT_FALSE(board::FileExists(dir_ / "FILES"));
  EXPECT_EQ(Files(), before_);
}

}  // namespace
}  // namespace qfx
