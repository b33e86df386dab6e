// RealDisk's two roads to a file, the name as written and the name found
// in another case, give the same; and a file's length is never stale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

class RealDiskOpenTest : public ::testing::Test {
 protected:
  // The names on disk are upper case, so the lower-case names in the tests do not match as
  // written. The locked file, directory, pipe and two links each exercise a different check made
  // after the name is found.
  void SetUp() override {
    dir_.MakeDir("DATA");
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "0123456789");
    board::WriteFile(dir_ / "DATA/LOCKED.DAT", "locked");
    ::chmod((dir_ / "DATA/LOCKED.DAT").c_str(), 0444);
    dir_.MakeDir("DATA/SUB");
    ::mkfifo((dir_ / "DATA/PIPE.DAT").c_str(), 0644);
    ::symlink("VERBOSE.DAT", (dir_ / "DATA/LINK.DAT").c_str());
    ::symlink("GONE.DAT", (dir_ / "DATA/DANGLING.DAT").c_str());
  }

  // One read of 64 bytes from the start; a shorter file is still a success, and done tells how
  // much came. The files here hold at most 10 bytes, so this is the whole content.
  std::string ReadAll(File& file) {
    std::string bytes(64, '\0');
    size_t done = 0;
    EXPECT_EQ(file.Read(0, bytes.data(), bytes.size(), &done), kDosOk);
    bytes.resize(done);
    return bytes;
  }

  ScratchDir dir_;
  // No drive letter is mapped: these tests pass native paths under dir_, so the map has nothing to
  // supply.
  RealDisk disk_{[](char) { return std::optional<std::string>(); }};
};

// A name that is not there as written takes the case resolution; the
// checks after it must be the same as for a name there as written.
TEST_F(RealDiskOpenTest, NamesInAnotherCaseTakeTheSameChecks) {
  struct Case {
    const char* name;
    OpenMode mode;
    int error;
    const char* bytes;  // what the opened file holds
    int32_t found;      // FindFile's size, -1: not found
  };
  const std::vector<Case> cases = {
      {"data/verbose.dat", OpenMode::kReadWrite, kDosOk, "0123456789", 10},
      {"Data/Verbose.Dat", OpenMode::kRead, kDosOk, "0123456789", 10},
      {"data/link.dat", OpenMode::kReadWrite, kDosOk, "0123456789", 10},
      {"data/locked.dat", OpenMode::kReadWrite, kAccessDenied, nullptr, 6},
      {"data/locked.dat", OpenMode::kRead, kDosOk, "locked", 6},
      {"data/dangling.dat", OpenMode::kReadWrite, kFileNotFound, nullptr, -1},
      {"data/sub", OpenMode::kRead, kAccessDenied, nullptr, -1},
      {"data/pipe.dat", OpenMode::kRead, kAccessDenied, nullptr, -1},
      {"data/none.dat", OpenMode::kReadWrite, kFileNotFound, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<File> file;
    EXPECT_EQ(disk_.Open(dir_ / c.name, c.mode, &file), c.error);
    // An object must be handed out exactly when the open succeeds; a null bytes field marks the
    // cases expected to fail.
    EXPECT_EQ(file != nullptr, c.bytes != nullptr);
    if (file && c.bytes) {
      EXPECT_EQ(ReadAll(*file), c.bytes);
    }
    std::optional<FoundFile> found = disk_.FindFile(dir_ / c.name);
    // FindFile is asked apart from the open, since the two can differ: locked.dat cannot be opened
    // for writing but is still found with its 6 bytes.
    EXPECT_EQ(found ? found->size : -1, c.found);
  }
}

TEST_F(RealDiskOpenTest, SizeIsNeverStale) {
  const std::string path = dir_ / "DATA/VERBOSE.DAT";
  // Appends through a descriptor of its own, so the File under test is not told of it. Exactly
  // three bytes are written, so the argument must have at least three.
  auto grow = [&path](const char* more) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, more, 3), 3);
    ::close(fd);
  };
  struct Case {
    const char* label;
    std::function<void(File&)> between;  // what happens after the first Size
    int64_t second;
  };
  const std::vector<Case> cases = {
      {"grown by another program", [&](File&) { grow("abc"); }, 13},
      {"written past the end", [](File& f) { ASSERT_EQ(f.Write(10, "xyzw", 4), kDosOk); }, 14},
      {"read, then grown",
       [&](File& f) {
         char c;
         size_t done;
         ASSERT_EQ(f.Read(0, &c, 1, &done), kDosOk);
         grow("abc");
       },
       13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case grows the file, so it is put back to 10 bytes before the next open.
    board::WriteFile(path, "0123456789");
    std::unique_ptr<File> file;
    ASSERT_EQ(disk_.Open(path, OpenMode::kReadWrite, &file), kDosOk);
    int64_t size = -1;
    // This first call gives the object a length it could remember; the second call, after the
    // change, must not repeat it.
    ASSERT_EQ(file->Size(&size), kDosOk);
    EXPECT_EQ(size, 10);
    c.between(*file);
    ASSERT_EQ(file->Size(&size), kDosOk);
    EXPECT_EQ(size, c.second);
  }
}

// Here no Size call comes before the write, so the length is first asked for when the file has
// already grown from 10 to 12.
TEST_F(RealDiskOpenTest, SizeAfterAWriteSeesIt) {
  const std::string path = dir_ / "DATA/VERBOSE.DAT";
  std::unique_ptr<File> file;
  ASSERT_EQ(disk_.Open(path, OpenMode::kReadWrite, &file), kDosOk);
  ASSERT_EQ(file->Write(10, "ab", 2), kDosOk);
  int64_t size = -1;
  ASSERT_EQ(file->Size(&size), kDosOk);
  EXPECT_EQ(size, 12);
}

}  // namespace
}  // namespace qfx
