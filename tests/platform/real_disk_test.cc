/*
 * Checks how DOS paths and DOS error codes are laid over a real Unix file system. The fixture maps
 * drive C to a scratch directory and leaves other drives unmapped; tests put files, links, pipes
 * and odd permissions there by native calls, then work on them through RealDisk in DOS spelling.
 * Results are checked twice, by the returned code and by looking at the directory natively, since
 * a refused call must also leave things alone. Matching names without regard to case runs through
 * nearly everything. A further group checks file times packed into DOS stamps, for which the time
 * zone of the whole process is changed and put back.
 */
#include "platform/real_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_stamp.h"
#include "platform/run_error.h"
#include "support/board_builder.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

class RealDiskTest : public ::testing::Test {
 protected:
  // The map answers for C alone, so D serves as the unmapped drive. It reads dir_ through this
  // when called, and dir_ is declared first, so it outlives disk_.
  RealDiskTest()
      : disk_([this](char letter) -> std::optional<std::string> {
          if (letter == 'C') return dir_.path();
          return std::nullopt;
        }) {}

  // Makes the parent directory first when the name has one, and returns the native path for calls
  // that go past the disk.
  std::string Touch(const std::string& relative, const std::string& content = "") {
    size_t slash = relative.rfind('/');
    if (slash != std::string::npos) dir_.MakeDir(relative.substr(0, slash));
    board::WriteFile(dir_ / relative, content);
    return dir_ / relative;
  }

  // Besides giving the code, it holds Open to its contract: a file is handed back exactly when the
  // code is kDosOk.
  int OpenCode(const std::string& path, OpenMode mode) {
    std::unique_ptr<File> file;
    int code = disk_.Open(path, mode, &file);
    EXPECT_EQ(code == kDosOk, file != nullptr);
    if (file) file->Close();
    return code;
  }

  ScratchDir dir_;
  RealDisk disk_;
};

TEST_F(RealDiskTest, OpenErrors) {
  Touch("DATA/FILE.DAT", "x");
  Touch("DATA/RO.DAT", "x");
  ::chmod((dir_ / "DATA/RO.DAT").c_str(), 0444);
  Touch("DATA/RX.DAT", "x");
  ::chmod((dir_ / "DATA/RX.DAT").c_str(), 0555);
  Touch("DATA/WO.DAT", "x");
  ::chmod((dir_ / "DATA/WO.DAT").c_str(), 0200);
  ::mkfifo((dir_ / "DATA/FIFO").c_str(), 0666);
  ::symlink("nowhere", (dir_ / "DATA/DANGLING").c_str());
  ::symlink("FILE.DAT", (dir_ / "DATA/LINK").c_str());
  // The codes are the DOS numbers: 2 for a missing file, 3 for a missing path, 5 for access
  // denied. A file used as a directory, as in FILE.DAT\X, counts as a missing path. Read-only is
  // judged by the mode bits, whereas the write-only file depends on who runs the test, because
  // root may read it all the same.
  struct Case {
    std::string path;
    OpenMode mode;
    int code;
  } cases[] = {
      {"C:\\DATA\\FILE.DAT", OpenMode::kReadWrite, 0},
      {"C:DATA\\FILE.DAT", OpenMode::kReadWrite, 0},
      {"c:\\data\\file.dat", OpenMode::kReadWrite, 0},
      {"C:\\DATA\\NONE.DAT", OpenMode::kReadWrite, 2},
      {"C:\\DATA\\NONE.DAT", OpenMode::kRead, 2},
      {"C:\\DATA\\NONE.DAT", OpenMode::kAppend, 2},
      {"C:\\NODIR\\FILE.DAT", OpenMode::kReadWrite, 3},
      {"C:\\NODIR\\FILE.DAT", OpenMode::kCreate, 3},
      {"C:\\DATA\\FILE.DAT\\X", OpenMode::kReadWrite, 3},
      {"C:\\DATA\\RO.DAT", OpenMode::kReadWrite, 5},  // even for root
      {"C:\\DATA\\RO.DAT", OpenMode::kAppend, 5},
      {"C:\\DATA\\RO.DAT", OpenMode::kCreate, 5},
      {"C:\\DATA\\RO.DAT", OpenMode::kRead, 0},
      {"C:\\DATA\\RX.DAT", OpenMode::kReadWrite, 5},
      {"C:\\DATA\\WO.DAT", OpenMode::kReadWrite, geteuid() == 0 ? 0 : 5},
      {"C:\\DATA", OpenMode::kReadWrite, 5},
      {"C:\\DATA", OpenMode::kRead, 5},
      {"C:\\DATA", OpenMode::kCreate, 5},
      {"C:\\DATA\\FIFO", OpenMode::kReadWrite, 5},  // and never waits for a writer
      {"C:\\DATA\\FIFO", OpenMode::kRead, 5},
      {"C:\\DATA\\DANGLING", OpenMode::kReadWrite, 2},
      {"C:\\DATA\\LINK", OpenMode::kReadWrite, 0},
      // A file of a fixed name is never written through a link.
      {"C:\\DATA\\LINK", OpenMode::kCreate, 5},
      {"C:\\DATA\\LINK", OpenMode::kAppend, 5},
      {"C:\\DATA\\link", OpenMode::kCreate, 5},
      {"C:\\DATA\\DANGLING", OpenMode::kCreate, 5},
      {"C:\\DATA\\LINK", OpenMode::kRead, 0},
      {"C:\\DATA\\LINK", OpenMode::kCreateOrAppend, 5},
      {"C:\\DATA\\RO.DAT", OpenMode::kCreateOrAppend, 5},
  };
  // The rows share one directory and run in order. The modes that could empty a file are refused
  // on RO.DAT and on the links, so the contents checked afterwards are still "x".
  for (const auto& c : cases) {
    EXPECT_EQ(OpenCode(c.path, c.mode), c.code) << c.path << " mode " << static_cast<int>(c.mode);
  }
  // A refused create leaves the read-only file as it was, and a link's
  // target too; a dangling link makes nothing.
  EXPECT_EQ(board::ReadFile(dir_ / "DATA/RO.DAT"), "x");
  EXPECT_EQ(board::ReadFile(dir_ / "DATA/FILE.DAT"), "x");
  EXPECT_FALSE(board::FileExists(dir_ / "DATA/nowhere"));
}

// Made when missing, else kept; every write lands at the end as it is then,
// so lines another program appends meanwhile are never written over.
TEST_F(RealDiskTest, CreateOrAppendNeverWritesOverOthers) {
  std::unique_ptr<File> file;
  ASSERT_EQ(disk_.Open("C:\\list.bbs", OpenMode::kCreateOrAppend, &file), 0);
  // The offset passed is 0 for both writes, yet the second must land after what the other
  // descriptor added in between. With the offset obeyed, "three" would overwrite "one".
  ASSERT_EQ(file->Write(0, "one\r\n", 5), 0);
  int other = ::open((dir_ / "list.bbs").c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(::write(other, "two\r\n", 5), 5);
  ::close(other);
  ASSERT_EQ(file->Write(0, "three\r\n", 7), 0);
  ASSERT_EQ(file->Close(), 0);
  EXPECT_EQ(board::ReadFile(dir_ / "list.bbs"), "one\r\ntwo\r\nthree\r\n");
  // Asking in upper case must open the existing lower-case file; the check below shows that no
  // second file was made.
  ASSERT_EQ(disk_.Open("C:\\LIST.BBS", OpenMode::kCreateOrAppend, &file), 0);  // any case
  ASSERT_EQ(file->Close(), 0);
  EXPECT_FALSE(board::FileExists(dir_ / "LIST.BBS"));
}

// A drive with no variable is a setup mistake wherever it is met: the run
// ends with 3, saying which variable to set.
TEST_F(RealDiskTest, AnUnmappedDriveEndsTheRunWhereverItIsMet) {
  // Shared by the calls in the table, which capture them by reference; what ends up in them does
  // not matter here.
  std::vector<DirectoryEntry> entries;
  std::unique_ptr<File> file;
  // Each entry pairs a call with the place its error must name: a verb and the path just as it was
  // passed, so "d:" keeps its small letter. Listing and NativePath both report as "find".
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"open D:\\DATA\\FILE.DAT",
       [&] { disk_.Open("D:\\DATA\\FILE.DAT", OpenMode::kReadWrite, &file); }},
      {"create D:\\DATA\\FILE.DAT",
       [&] { disk_.Open("D:\\DATA\\FILE.DAT", OpenMode::kCreate, &file); }},
      {"find D:\\AREA\\DOOM12.ZIP", [&] { disk_.FindFile("D:\\AREA\\DOOM12.ZIP"); }},
      {"find D:\\AREA\\", [&] { disk_.ListDirectory("D:\\AREA\\", &entries); }},
      {"delete d:\\FILES.BBS", [&] { disk_.Remove("d:\\FILES.BBS"); }},
      {"find D:\\AREA\\DOOM.ZIP", [&] { disk_.NativePath("D:\\AREA\\DOOM.ZIP"); }},
      {"rename D:\\A", [&] { disk_.Rename("D:\\A", "C:\\B"); }},
      {"sync D:\\FILES.BBS", [&] { disk_.SyncDirectory("D:\\FILES.BBS"); }},
  };
  for (const auto& [place, call] : calls) {
    try {
      call();
      // Without this a call that simply returned would pass, since the checks stand in the
      // handler.
      ADD_FAILURE() << place << ": passed over";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), kPathNotFound) << place;
      EXPECT_EQ(error.place(), place);
      EXPECT_NE(error.detail().find("set QFX_DRIVE_D"), std::string::npos) << error.detail();
    }
  }
}

TEST_F(RealDiskTest, TooManyOpenFiles) {
  Touch("A.DAT", "x");
  // The limit on descriptors holds for a whole process, so it is lowered in a child and the test
  // program keeps its own.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {16, 16};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<std::unique_ptr<File>> files;
    for (int i = 0; i < 64; ++i) {
      // The opened files are kept in the vector so that descriptors pile up until an open fails.
      // With room for 16 that happens well before 64 rounds, and 99 would mean that it did not.
      std::unique_ptr<File> file;
      int code = disk_.Open(dir_ / "A.DAT", OpenMode::kReadWrite, &file);
      // The child answers through its exit status. _exit skips destructors and exit handlers, so
      // the child does not clean up the scratch directory it shares with the parent or finish the
      // test run a second time.
      if (code != kDosOk) ::_exit(code);
      files.push_back(std::move(file));
    }
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kTooManyOpenFiles);
}

TEST_F(RealDiskTest, CreateTakesAnEntryOfAnyCase) {
  Touch("qfx-announce.txt", "old contents");
  std::unique_ptr<File> file;
  // kCreate on a name that exists in another case opens that entry and empties it. The old text is
  // longer than "new", so leftover bytes would show.
  ASSERT_EQ(disk_.Open("C:\\QFX-ANNOUNCE.TXT", OpenMode::kCreate, &file), 0);
  ASSERT_EQ(file->Write(0, "new", 3), 0);
  ASSERT_EQ(file->Close(), 0);
  EXPECT_EQ(board::ReadFile(dir_ / "qfx-announce.txt"), "new");  // emptied, then written
  EXPECT_FALSE(board::FileExists(dir_ / "QFX-ANNOUNCE.TXT"));
  // A new file takes the name as written, in a directory of any case.
  dir_.MakeDir("Out");
  ASSERT_EQ(disk_.Open("C:\\OUT\\New.Txt", OpenMode::kCreate, &file), 0);
  file->Close();
  EXPECT_TRUE(board::FileExists(dir_ / "Out/New.Txt"));
}

// A data file is made only where nothing of its name is, in any case, and
// never through a link: the board's file of that name is never touched.
TEST_F(RealDiskTest, CreateNewMakesAFileOnlyWhereNothingIs) {
  // One entry of each sort takes a name: a plain file, one in lower case, a directory, a pipe, a
  // dangling link and a link to a file. kCreateNew must answer kFileExists for them all, without
  // opening or following what it finds.
  Touch("DIRS/GAMES.DIR", "records");
  Touch("DIRS/utils.dir", "records");
  dir_.MakeDir("DIRS/SUB.DIR");
  ::mkfifo((dir_ / "DIRS/FIFO.DIR").c_str(), 0666);
  ::symlink("nowhere.dir", (dir_ / "DIRS/DANGLE.DIR").c_str());
  ::symlink("GAMES.DIR", (dir_ / "DIRS/LINK.DIR").c_str());
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {"C:\\DIRS\\GAMES.DIR", kFileExists},  {"C:\\DIRS\\UTILS.DIR", kFileExists},
      {"C:\\DIRS\\SUB.DIR", kFileExists},    {"C:\\DIRS\\FIFO.DIR", kFileExists},
      {"C:\\DIRS\\DANGLE.DIR", kFileExists}, {"C:\\DIRS\\link.dir", kFileExists},
      {"C:\\NODIR\\NEW.DIR", kPathNotFound}, {"C:\\dirs\\NEW.DIR", kDosOk},
  };
  // The last row succeeds and really creates NEW.DIR, in DIRS although the path says dirs; the
  // check on that file below relies on it.
  for (const Case& c : cases) EXPECT_EQ(OpenCode(c.path, OpenMode::kCreateNew), c.code) << c.path;
  EXPECT_EQ(board::ReadFile(dir_ / "DIRS/GAMES.DIR"), "records");
  EXPECT_EQ(board::ReadFile(dir_ / "DIRS/utils.dir"), "records");
  EXPECT_FALSE(board::FileExists(dir_ / "DIRS/nowhere.dir"));
  EXPECT_EQ(board::ReadFile(dir_ / "DIRS/NEW.DIR"), "");

  // Made, it is an open file like any other: written, synced, and given
  // another's permissions.
  ::chmod((dir_ / "DIRS/GAMES.DIR").c_str(), 0640);
  std::unique_ptr<File> made, model;
  ASSERT_EQ(disk_.Open("C:\\DIRS\\MORE.DIR", OpenMode::kCreateNew, &made), kDosOk);
  ASSERT_EQ(disk_.Open("C:\\DIRS\\GAMES.DIR", OpenMode::kRead, &model), kDosOk);
  // The mode comes from the open model and not from its path. 0640 was set on GAMES.DIR so that
  // the copied mode can be recognised on MORE.DIR.
  made->TakeModeAndOwnerOf(*model);
  EXPECT_EQ(made->Write(0, "x", 1), kDosOk);
  EXPECT_EQ(made->Sync(), kDosOk);
  EXPECT_EQ(made->Close(), kDosOk);
  model->Close();
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "DIRS/MORE.DIR").c_str(), &st), 0);
  // The mask 07777 keeps the permission bits together with set-user, set-group and sticky, and
  // drops the file type.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(RealDiskTest, KindOfTellsWhatIsInAPlace) {
  Touch("A/FILE.DAT", "x");
  dir_.MakeDir("A/Sub");
  ::mkfifo((dir_ / "A/FIFO").c_str(), 0666);
  ::symlink("FILE.DAT", (dir_ / "A/TOFILE").c_str());
  ::symlink("Sub", (dir_ / "A/TODIR").c_str());
  ::symlink("nowhere", (dir_ / "A/DANGLE").c_str());
  // KindOf follows links, so TOFILE is a file and TODIR a directory. A link leading nowhere is
  // kOther and not kNone: the name is taken, although nothing usable is behind it. A path that
  // runs through a plain file holds nothing.
  struct Case {
    std::string path;
    EntryKind kind;
  } cases[] = {
      {"C:\\A\\FILE.DAT", EntryKind::kFile},    {"C:\\a\\file.dat", EntryKind::kFile},
      {"C:\\A\\SUB", EntryKind::kDirectory},    {"C:\\A\\SUB\\", EntryKind::kDirectory},
      {"C:\\A\\TOFILE", EntryKind::kFile},      {"C:\\A\\TODIR\\", EntryKind::kDirectory},
      {"C:\\A\\FIFO", EntryKind::kOther},       {"C:\\A\\DANGLE", EntryKind::kOther},
      {"C:\\A\\NONE", EntryKind::kNone},        {"C:\\NODIR\\NONE\\", EntryKind::kNone},
      {"C:\\A\\FILE.DAT\\X", EntryKind::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(disk_.KindOf(c.path)), static_cast<int>(c.kind)) << c.path;
}

TEST_F(RealDiskTest, MakeDirectoryMakesWhatIsMissingAsItsParentIs) {
  // The mode has group write and the set-group bit, neither of which a plain mkdir is sure to
  // give. Under a umask of 022, for example, asking for 0770 yields 0750. Both new levels must
  // still come out as 02770, so the second takes after the first.
  dir_.MakeDir("Files");
  ::chmod((dir_ / "Files").c_str(), 02770);
  bool made = false;
  ASSERT_EQ(disk_.MakeDirectory("C:\\FILES\\NEW\\DEEP\\", &made), kDosOk);
  EXPECT_TRUE(made);
  struct stat st;
  for (const char* made_dir : {"Files/NEW", "Files/NEW/DEEP"}) {
    ASSERT_EQ(::stat((dir_ / made_dir).c_str(), &st), 0) << made_dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 02770u) << made_dir;
  }
  // There already, in any case, or through a link: nothing made.
  ::symlink("Files", (dir_ / "LINKED").c_str());
  // The flag is true from the call above, so each of these must set it back to false. The drive's
  // root counts as a directory that is there already.
  for (const char* there : {"C:\\files\\new\\deep", "C:\\LINKED\\NEW\\", "C:\\"}) {
    EXPECT_EQ(disk_.MakeDirectory(there, &made), kDosOk) << there;
    EXPECT_FALSE(made) << there;
  }
  // Anything else in the place, or on the way.
  Touch("Files/PLAIN", "x");
  ::symlink("nowhere", (dir_ / "Files/DANGLE").c_str());
  // What stands in the last place is access denied, be it a file or a dangling link; a file
  // further up the path makes the path not found. In none of these cases may the flag say that
  // something was made.
  EXPECT_EQ(disk_.MakeDirectory("C:\\FILES\\PLAIN\\", &made), kAccessDenied);
  EXPECT_EQ(disk_.MakeDirectory("C:\\FILES\\DANGLE", &made), kAccessDenied);
  EXPECT_EQ(disk_.MakeDirectory("C:\\FILES\\PLAIN\\SUB", &made), kPathNotFound);
  EXPECT_FALSE(made);
  EXPECT_FALSE(board::FileExists(dir_ / "Files/nowhere"));
  EXPECT_EQ(board::ReadFile(dir_ / "Files/PLAIN"), "x");
}

TEST_F(RealDiskTest, ReadWriteAndSize) {
  Touch("F.DAT", "0123456789");
  std::unique_ptr<File> file;
  ASSERT_EQ(disk_.Open("C:\\F.DAT", OpenMode::kReadWrite, &file), 0);
  int64_t size = 0;
  EXPECT_EQ(file->Size(&size), 0);
  EXPECT_EQ(size, 10);
  char buffer[16];
  size_t done = 0;
  // Sixteen bytes are asked for from offset 4 of a 10-byte file, and six come back with a success
  // code. The count in done, not the code, tells a short read; at the end or past it the count is
  // 0.
  EXPECT_EQ(file->Read(4, buffer, 16, &done), 0);
  EXPECT_EQ(std::string(buffer, done), "456789");  // fewer only at the end
  EXPECT_EQ(file->Read(10, buffer, 4, &done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(file->Read(100, buffer, 4, &done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(file->Read(-1, buffer, 4, &done), kReadFault);  // a failed positioning
  EXPECT_EQ(file->Write(-1, "x", 1), kWriteFault);
  // Writing at 12 in a 10-byte file leaves bytes 10 and 11 as zeros and makes the size 14. The
  // expected string is given its length because a plain literal would stop at the first zero.
  EXPECT_EQ(file->Write(12, "AB", 2), 0);
  EXPECT_EQ(file->Size(&size), 0);
  EXPECT_EQ(size, 14);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(board::ReadFile(dir_ / "F.DAT"), std::string("0123456789\0\0AB", 14));
  // Append mode writes where it is told; it never empties the file.
  ASSERT_EQ(disk_.Open("C:\\F.DAT", OpenMode::kAppend, &file), 0);
  // The size is still 14 after opening for append, so the open has not emptied the file.
  EXPECT_EQ(file->Size(&size), 0);
  EXPECT_EQ(size, 14);
  file->Close();
}

TEST_F(RealDiskTest, FindFile) {
  Touch("AREA/Doom12.Zip", std::string(1234, 'd'));
  // A file really named "*.ZIP" tells an exact lookup from a pattern: "*.ZIP" must give its 4
  // bytes, while "D*.ZIP" must not reach Doom12.Zip.
  Touch("AREA/*.ZIP", "star");
  Touch("AREA/RO.ZIP", "r");
  ::chmod((dir_ / "AREA/RO.ZIP").c_str(), 0444);
  dir_.MakeDir("AREA/SUBDIR");
  ::mkfifo((dir_ / "AREA/FIFO").c_str(), 0666);
  ::symlink("nowhere", (dir_ / "AREA/DANGLING").c_str());
  ::symlink("Doom12.Zip", (dir_ / "AREA/LINK.ZIP").c_str());
  ::symlink("SUBDIR", (dir_ / "AREA/DIRLINK").c_str());
  struct Case {
    const char* path;
    // Without a value the path must not be found, which covers directories, pipes and dangling
    // links as well as missing names.
    std::optional<int32_t> size;
  } cases[] = {
      {"C:\\AREA\\DOOM12.ZIP", 1234},
      {"C:\\area\\doom12.zip", 1234},
      {"C:\\AREA\\RO.ZIP", 1},       // read-only files are found
      {"C:\\AREA\\LINK.ZIP", 1234},  // links followed
      {"C:\\AREA\\*.ZIP", 4},        // "*" is an ordinary character
      {"C:\\AREA\\D*.ZIP", std::nullopt},
      {"C:\\AREA\\DOOM?2.ZIP", std::nullopt},
      {"C:\\AREA\\SUBDIR", std::nullopt},
      {"C:\\AREA\\DIRLINK", std::nullopt},
      {"C:\\AREA\\FIFO", std::nullopt},
      {"C:\\AREA\\DANGLING", std::nullopt},
      {"C:\\AREA\\NONE.ZIP", std::nullopt},
      {"C:\\NODIR\\DOOM12.ZIP", std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<FoundFile> found = disk_.FindFile(c.path);
    // An ASSERT, because the size is read from both optionals below and that needs them to agree
    // on whether they hold one.
    ASSERT_EQ(found.has_value(), c.size.has_value()) << c.path;
    if (found) {
      EXPECT_EQ(found->size, *c.size) << c.path;
    }
  }
}

// A search of one directory finds, name by name, what FindFile finds for
// the prefix and the name joined: the case rules, links, what is no
// regular file, a prefix that is no directory of its own, the cut at 255,
// and files that come and go while the search is open.
TEST_F(RealDiskTest, DirectorySearchFindsWhatFindFileFinds) {
  Touch("AREA/Doom12.Zip", std::string(1234, 'd'));
  Touch("AREA/*.ZIP", "star");
  // Two names that differ just in case, with 11 and 5 bytes, so the size shows which one a lookup
  // chose. "TWICE.TXT" matches neither exactly.
  Touch("AREA/Twice.TXT", "upper first");
  Touch("AREA/twice.txt", "lower");
  Touch("AREA/" + std::string(247, 'L'), "cut");
  dir_.MakeDir("AREA/SUBDIR");
  Touch("AREA/SUBDIR/INNER.ZIP", "in");
  ::mkfifo((dir_ / "AREA/FIFO").c_str(), 0666);
  ::symlink("nowhere", (dir_ / "AREA/DANGLING").c_str());
  ::symlink("Doom12.Zip", (dir_ / "AREA/LINK.ZIP").c_str());
  ::symlink("SUBDIR", (dir_ / "AREA/DIRLINK").c_str());
  // The prefix C:\AREA without its backslash, followed directly by NEXT.ZIP, spells this file,
  // which lies beside the directory and not in it.
  Touch("AREANEXT.ZIP", "beside");
  // Two directories that differ in case hold the same name with 9 and 30 bytes, so the size shows
  // which directory was taken for C:\MIXED\.
  Touch("Mixed/ONE.ZIP", "upper dir");
  Touch("mixed/ONE.ZIP", "lower dir, later in byte order");
  Touch("Solo/Only.Txt", "1");
  const char* prefixes[] = {"C:\\AREA\\",
                            "C:\\area\\",
                            "C:\\AREA",
                            "C:\\AREA\\SUBDIR\\",
                            "C:\\MIXED\\",
                            "C:\\solo\\",
                            "C:\\NODIR\\",
                            "C:",
                            "C:\\",
                            "C:\\AREA\\\\",
                            "C:\\AREA\\.\\",
                            "C:\\AREA\\DOOM12.ZIP\\",
                            "C:\\AREA\\*.ZIP\\"};
  const std::string names[] = {"DOOM12.ZIP",
                               "Doom12.Zip",
                               "doom12.zip",
                               "TWICE.TXT",
                               "twice.txt",
                               "LINK.ZIP",
                               "DANGLING",
                               "SUBDIR",
                               "DIRLINK",
                               "FIFO",
                               "NONE.ZIP",
                               "*.ZIP",
                               "NEXT.ZIP",
                               "INNER.ZIP",
                               "ONE.ZIP",
                               "ONLY.TXT",
                               std::string(300, 'L'),
                               "AREA"};
  // FindFile serves as the yardstick, so the table needs no expected values. The ASSERT leaves
  // this lambda alone and the loop goes on; when neither side finds the name, there is nothing
  // more to compare.
  auto expect_same = [&](DirectorySearch& search, const std::string& prefix,
                         const std::string& name) {
    std::optional<FoundFile> by_path = disk_.FindFile(JoinDosPath(prefix, name));
    std::optional<FoundFile> searched = search.Find(name);
    ASSERT_EQ(searched.has_value(), by_path.has_value()) << prefix << name;
    if (!by_path) return;
    EXPECT_EQ(searched->size, by_path->size) << prefix << name;
    EXPECT_EQ(searched->dos_stamp, by_path->dos_stamp) << prefix << name;
  };
  // Two lookups that both find nothing also agree, so the hits are counted to make sure the table
  // is not passing on misses.
  int found = 0;
  for (const char* prefix : prefixes) {
    // One search serves the whole list of names, so whatever it keeps from one lookup to the next
    // is put to use.
    std::unique_ptr<DirectorySearch> search = disk_.SearchDirectory(prefix);
    for (const std::string& name : names) {
      expect_same(*search, prefix, name);
      found += disk_.FindFile(JoinDosPath(prefix, name)) ? 1 : 0;
    }
  }
  EXPECT_GE(found, 15);  // the table does find files, in most of its ways

  // The directory is searched as it is at each lookup.
  std::unique_ptr<DirectorySearch> search = disk_.SearchDirectory("C:\\AREA\\");
  Touch("AREA/LATE.ZIP", "late");
  ::unlink((dir_ / "AREA/twice.txt").c_str());
  ::unlink((dir_ / "AREA/Twice.TXT").c_str());
  for (const char* name : {"LATE.ZIP", "late.zip", "TWICE.TXT"})
    expect_same(*search, "C:\\AREA\\", name);
  // The lookup is in lower case while the file on disk is in upper case; its 4 bytes show that the
  // late file itself was found.
  EXPECT_EQ(search->Find("late.zip")->size, 4);
}

TEST_F(RealDiskTest, ADirectorySearchOnAnUnmappedDriveEndsTheRunAtItsFirstLookup) {
  // Stands outside the try on purpose: making the search must not throw, even for an unmapped
  // drive. The error comes with the first Find and names the prefix and the name together.
  std::unique_ptr<DirectorySearch> search = disk_.SearchDirectory("D:\\AREA\\");
  try {
    search->Find("DOOM.ZIP");
    ADD_FAILURE() << "passed over";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), kPathNotFound);
    EXPECT_EQ(error.place(), "find D:\\AREA\\DOOM.ZIP");
  }
}

// The same files FindFile finds, by their names on disk; the directory
// itself is found regardless of case.
TEST_F(RealDiskTest, ListDirectory) {
  Touch("Area/Doom12.Zip", std::string(1234, 'd'));
  Touch("Area/RO.ZIP", "r");
  ::chmod((dir_ / "Area/RO.ZIP").c_str(), 0444);
  dir_.MakeDir("Area/SUBDIR");
  ::mkfifo((dir_ / "Area/FIFO").c_str(), 0666);
  ::symlink("nowhere", (dir_ / "Area/DANGLING").c_str());
  ::symlink("Doom12.Zip", (dir_ / "Area/LINK.ZIP").c_str());
  ::symlink("SUBDIR", (dir_ / "Area/DIRLINK").c_str());
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(disk_.ListDirectory("C:\\AREA\\", &entries), kDosOk);
  // A map, since a directory is read in no fixed order. The names keep their case on disk, and the
  // link appears under its own name with the 1234 bytes of its target.
  std::map<std::string, int32_t> sizes;
  for (const DirectoryEntry& entry : entries) sizes[entry.name] = entry.found.size;
  EXPECT_EQ(sizes, (std::map<std::string, int32_t>{
                       {"Doom12.Zip", 1234}, {"LINK.ZIP", 1234}, {"RO.ZIP", 1}}));
  EXPECT_EQ(disk_.ListDirectory("C:\\area", &entries), kDosOk);
  // The vector still held three entries from the first listing, so 3 and not 6 shows that a
  // listing replaces what was there. A failed one empties it too, as the check below the next call
  // wants.
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(disk_.ListDirectory("C:\\NODIR\\", &entries), kPathNotFound);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(disk_.ListDirectory("C:\\AREA\\RO.ZIP", &entries), kPathNotFound);
}

TEST_F(RealDiskTest, FindFileCapsTheSize) {
  std::string path = Touch("BIG.ZIP");
  // Stretching the file with truncate takes no real space. 3 << 30 is 3221225472, more than the
  // signed 32-bit size can hold, so it must be reported as 2147483647 and not wrap to a negative
  // number. The two sizes after it check the limit itself and one byte below it.
  ASSERT_EQ(::truncate(path.c_str(), int64_t{3} << 30), 0);  // sparse
  EXPECT_EQ(disk_.FindFile("C:\\BIG.ZIP")->size, 2147483647);
  ASSERT_EQ(::truncate(path.c_str(), 2147483647), 0);
  EXPECT_EQ(disk_.FindFile("C:\\BIG.ZIP")->size, 2147483647);
  ASSERT_EQ(::truncate(path.c_str(), 2147483646), 0);
  EXPECT_EQ(disk_.FindFile("C:\\BIG.ZIP")->size, 2147483646);
}

// Sets TZ for the life of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // getenv points into the environment, which setenv may change, so the old value is copied into
    // a string before the new one is set.
    const char* old = std::getenv("TZ");
    if (old) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // A variable that was unset is removed again and not left empty, as the two can mean different
  // zones. tzset makes the C library take up the restored value at once.
  ~ScopedTimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // No value means that TZ was not set before.
  std::optional<std::string> previous_;
};

// timegm reads the fields as UTC whatever TZ says, so the tables built with it do not shift with
// the zone under test. struct tm counts years from 1900 and months from 0.
time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return ::timegm(&t);
}

TEST_F(RealDiskTest, FindFileStampInLocalTimeClamped) {
  std::string path = Touch("F.ZIP", "x");
  // The stamp packs the date in the high half and the time in the low half. For 1994-03-22
  // 13:45:30 the date is 14 << 9 | 3 << 5 | 22 = 0x1C76, counting years from 1980, and the time is
  // 13 << 11 | 45 << 5 | 15 = 0x6DAF. POSIX writes offsets as hours to add to reach UTC, which is
  // why "UTC-02" lies east. Times outside 1980 to 2107 take the nearest end.
  struct Case {
    const char* zone;
    time_t when;
    uint32_t stamp;
  } cases[] = {
      {"UTC", Utc(1994, 3, 22, 13, 45, 30), 0x1C766DAFu},
      {"UTC", Utc(1994, 3, 22, 13, 45, 31), 0x1C766DAFu},   // seconds in twos, rounded down
      {"UTC-02", Utc(1994, 3, 22, 23, 0, 0), 0x1C770800u},  // two hours east: 01:00 the next day
      {"UTC+05", Utc(1994, 3, 22, 3, 0, 0), 0x1C75B000u},   // five hours west: 22:00 the day before
      {"UTC", Utc(1980, 1, 1, 0, 0, 0), 0x00210000u},
      {"UTC", Utc(1979, 12, 31, 23, 59, 59), 0x00210000u},  // before 1980
      {"UTC", Utc(1970, 1, 1, 0, 0, 0), 0x00210000u},
      {"UTC", Utc(1960, 6, 1, 0, 0, 0), 0x00210000u},
      {"UTC", Utc(2107, 12, 31, 23, 59, 58), 0xFF9FBF7Du},
      {"UTC", Utc(2108, 1, 1, 0, 0, 0), 0xFF9FBF7Du},  // after 2107
      {"UTC", Utc(2200, 1, 1, 0, 0, 0), 0xFF9FBF7Du},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.when));
    // Has to live until FindFile has returned, because the stamp is worked out in the zone in
    // force at that moment.
    ScopedTimeZone zone(c.zone);
    struct timespec times[2] = {{c.when, 0}, {c.when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    std::optional<FoundFile> found = disk_.FindFile("C:\\F.ZIP");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->dos_stamp, c.stamp) << std::hex << found->dos_stamp;
  }
}

TEST(DosStampTest, ClampsAndPacks) {
  ScopedTimeZone zone("UTC");
  EXPECT_EQ(DosStampFromTime(Utc(1994, 3, 22, 13, 45, 30)), 0x1C766DAFu);
  // Times localtime cannot express clamp by their sign.
  EXPECT_EQ(DosStampFromTime(std::numeric_limits<time_t>::max()), 0xFF9FBF7Du);
  EXPECT_EQ(DosStampFromTime(std::numeric_limits<time_t>::min()), 0x00210000u);
  struct tm leap = {};
  leap.tm_year = 1998 - 1900;
  leap.tm_mon = 11;
  leap.tm_mday = 31;
  leap.tm_hour = 23;
  leap.tm_min = 59;
  // Halving 60 would give 30, which stands for second 60 and is no valid DOS time; the expected
  // field is 29, that is 58 seconds.
  leap.tm_sec = 60;  // a leap second
  EXPECT_EQ(PackDosStamp(leap),
            (uint32_t{18} << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u));
}

// The stamp localtime itself gives, asked afresh each time.
uint32_t LocaltimeStamp(time_t when) {
  struct tm local;
  // When localtime_r cannot express the time there are no fields to pack, so the answer is taken
  // from DosStampFromTime.
  if (localtime_r(&when, &local) == nullptr) return DosStampFromTime(when);
  return PackDosStamp(local);
}

TEST(DosStampTest, StampsAgreeWithLocaltimeAcrossZoneChanges) {
  // Zones as rules (always there) and from the zone files where they are
  // installed: summer time, changes off the quarter hour, an offset in
  // seconds, a half-hour shift, leap seconds. Each time around a change is
  // asked in every zone in turn, the zone changed within one process.
  std::vector<const char*> zones;
  for (const char* zone :
       {"UTC", "CET-1CEST,M3.5.0,M10.5.0/3", "<AAA>0<BBB>-1,M3.5.0/1:07,M10.5.0/3:07",
        "<XXX>-0:19:32", "EST5EDT,M3.2.0,M11.1.0", "Europe/Berlin", "Australia/Lord_Howe",
        "right/UTC"}) {
    if (zone[0] == '<' || std::strchr(zone, '/') == nullptr ||
        std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone)) {
      zones.push_back(zone);
    }
  }
  const time_t changes[] = {Utc(2024, 3, 31, 1, 0, 0),  Utc(2024, 3, 31, 1, 7, 0),
                            Utc(2024, 10, 27, 2, 7, 0), Utc(2024, 4, 6, 15, 0, 0),
                            Utc(2024, 11, 3, 6, 0, 0),  Utc(2016, 12, 31, 23, 59, 59)};
  // The zones are the inner loop, so the process changes zone again and again around the same
  // moment. Anything remembered from one zone would give a wrong stamp in the next.
  for (time_t change : changes) {
    for (const char* zone : zones) {
      // Across the change and back, then the same times in the next zone.
      ScopedTimeZone scoped(zone);
      for (int step = -80; step <= 80; ++step) {
        // Runs up and then down again in steps of 53 seconds: step -80 is 40 steps before the
        // change, step 0 is 40 steps after it, and step 80 is back where it began. That covers
        // 2120 seconds, a little over 35 minutes, on either side and crosses the change in both
        // directions.
        time_t when = change + (step < 0 ? step + 40 : 40 - step) * 53;
        ASSERT_EQ(DosStampFromTime(when), LocaltimeStamp(when)) << zone << " " << when;
      }
    }
  }
}

TEST_F(RealDiskTest, Remove) {
  Touch("Files.Bbs", "x");
  EXPECT_EQ(disk_.Remove("C:\\FILES.BBS"), 0);
  EXPECT_FALSE(board::FileExists(dir_ / "Files.Bbs"));
  EXPECT_EQ(disk_.Remove("C:\\FILES.BBS"), 0);  // a missing file is no error
  // A missing directory is treated like a missing file: what was to be removed is not there, and
  // that counts as success.
  EXPECT_EQ(disk_.Remove("C:\\NODIR\\FILES.BBS"), 0);
  dir_.MakeDir("SUB");
  // Directories are refused, and the check below makes sure that even this empty one is still
  // there.
  EXPECT_EQ(disk_.Remove("C:\\SUB"), kAccessDenied);
  EXPECT_TRUE(board::FileExists(dir_ / "SUB"));
  // A link is removed, never what it points to.
  Touch("TARGET", "t");
  ::symlink("TARGET", (dir_ / "LINK").c_str());
  EXPECT_EQ(disk_.Remove("C:\\LINK"), 0);
  EXPECT_FALSE(board::FileExists(dir_ / "LINK"));
  EXPECT_TRUE(board::FileExists(dir_ / "TARGET"));
}

TEST_F(RealDiskTest, NativePath) {
  Touch("Area/Doom.Zip", "x");
  dir_.MakeDir("Area/Sub");
  char real[PATH_MAX];
  // The expected path is resolved by realpath as well, since the scratch directory may itself be
  // reached through a link.
  ASSERT_NE(::realpath((dir_ / "Area/Doom.Zip").c_str(), real), nullptr);
  EXPECT_EQ(disk_.NativePath("C:\\AREA\\DOOM.ZIP"), std::string(real));
  EXPECT_EQ(disk_.NativePath("C:\\AREA\\NONE.ZIP"), std::nullopt);
  // A directory has no native path here, although it exists; NativePath answers for files, as
  // FindFile does.
  EXPECT_EQ(disk_.NativePath("C:\\AREA\\SUB"), std::nullopt);
  // Changes the working directory so that a path without a drive can be found. The answer must
  // still be absolute and in the case used on disk.
  ScopedChdir here(dir_.path());
  EXPECT_EQ(disk_.NativePath("area\\doom.zip"),
            std::string(real));  // absolute, also from a relative path
}

}  // namespace
}  // namespace qfx

namespace qfx {
namespace {

TEST_F(RealDiskTest, RenameReplacesTheEntryOfAnyCase) {
  Touch("D/new.tmp", "new");
  Touch("D/verbose.dat", "old");
  // Both names are given in upper case while the entries are in lower case. The target must be
  // matched to verbose.dat and replaced under that name; otherwise old and new contents would
  // stand side by side.
  EXPECT_EQ(disk_.Rename("C:\\D\\NEW.TMP", "C:\\D\\VERBOSE.DAT"), kDosOk);
  EXPECT_EQ(board::ReadFile(dir_ / "D/verbose.dat"), "new");
  // Fails just when the upper-case name exists and the lower-case one is gone. A file system that
  // ignores case answers to both names and so passes too.
  EXPECT_FALSE(board::FileExists(dir_ / "D/VERBOSE.DAT") &&
               !board::FileExists(dir_ / "D/verbose.dat"));
  EXPECT_FALSE(board::FileExists(dir_ / "D/new.tmp"));
  // A name not there yet is taken as written.
  Touch("D/a.tmp", "a");
  EXPECT_EQ(disk_.Rename("C:\\D\\A.TMP", "C:\\D\\B.DAT"), kDosOk);
  EXPECT_EQ(board::ReadFile(dir_ / "D/B.DAT"), "a");

  // A missing file in a directory that exists gives one code, a missing directory the other, as
  // with opening.
  EXPECT_EQ(disk_.Rename("C:\\D\\GONE", "C:\\D\\X"), kFileNotFound);
  EXPECT_EQ(disk_.Rename("C:\\NODIR\\A", "C:\\D\\X"), kPathNotFound);
}

TEST_F(RealDiskTest, SyncOfFilesAndDirectories) {
  Touch("D/F.DAT", "x");
  std::unique_ptr<File> file;
  ASSERT_EQ(disk_.Open("C:\\D\\F.DAT", OpenMode::kReadWrite, &file), kDosOk);
  EXPECT_EQ(file->Write(1, "y", 1), kDosOk);
  EXPECT_EQ(file->Sync(), kDosOk);
  EXPECT_EQ(file->Close(), kDosOk);
  // The path names a file, but what is synced is the directory holding it. That is why a name not
  // there yet will do, while a missing directory is an error.
  EXPECT_EQ(disk_.SyncDirectory("C:\\D\\F.DAT"), kDosOk);
  EXPECT_EQ(disk_.SyncDirectory("C:\\d\\NEW.DAT"), kDosOk);  // any case, a name not there yet
  EXPECT_EQ(disk_.SyncDirectory("C:\\NODIR\\F.DAT"), kPathNotFound);
}

TEST_F(RealDiskTest, FileNamesListedAsTheFullListingDoes) {
  Touch("L/A.ZIP");
  Touch("L/b.txt");
  dir_.MakeDir("L/SUB");
  ASSERT_EQ(::symlink("A.ZIP", (dir_ / "L/LINK.ZIP").c_str()), 0);
  ASSERT_EQ(::symlink("NOWHERE", (dir_ / "L/DANGLING").c_str()), 0);
  // Collects the names into strings, because the callback gets a string_view and the test needs
  // them after the call has returned.
  auto list = [&](const std::string& path, std::vector<std::string>* names) {
    return disk_.ListFileNames(path, [&](std::string_view n) { names->emplace_back(n); });
  };
  std::vector<std::string> names;
  EXPECT_EQ(list("C:\\L\\", &names), kDosOk);
  // Sorted because the directory's own order is not fixed; in byte order capitals come first, so
  // "b.txt" stands last. SUB and the dangling link are left out, as in the full listing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.ZIP", "LINK.ZIP", "b.txt"}));
  // Emptied so that the last check can show that none of the three failed listings passed on a
  // name.
  names.clear();
  EXPECT_EQ(list("C:\\NONE\\", &names), kPathNotFound);
  EXPECT_EQ(list("C:\\L\\A.ZIP", &names), kPathNotFound);  // a file, no directory
  EXPECT_THROW(list("D:\\L\\", &names), RunError);         // a drive not mapped
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace qfx
