// The built binary where the machine is hostile: closed or full standard
// descriptors, a link where the announcement goes, a FIFO swapped in for an
// upload, signals during an extraction, another run holding a lock, a drive
// without its variable, lists edited on Linux.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/real_disk.h"
#include "store/file_entry.h"
#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/console_text.h"
#include "support/entry_values.h"
#include "support/forwarding_disk.h"
#include "support/run_helpers.h"

extern char** environ;

namespace qfx {
namespace {

// Every add and refresh makes QFX-ANNOUNCE.TXT anew; a planted link is no board file.
constexpr board::SnapshotRules kBoardFiles{.skip_announcement = true, .skip_links = true};

namespace fs = std::filesystem;
using testkit::BinaryResult;
using testkit::kBanner;
using testkit::RunBinary;
using testkit::TempDir;

std::vector<FileEntry> Records(const std::string& path) {
  std::string bytes = board::ReadFile(path);
  std::vector<FileEntry> entries;
  for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize)
    entries.push_back(DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
  return entries;
}

// Starts the binary in `dir` with the descriptors in `closed` closed and
// standard output to `out_path` (or /dev/null), the three catchable
// signals at their defaults, the environment ours plus `env`.
pid_t Start(const std::string& dir, const std::vector<std::string>& args,
            const std::vector<int>& closed = {}, const std::string& out_path = "/dev/null",
            const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv = {QFX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  // Ours, less the variables `env` sets.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& set : env)
      replaced = replaced || set.substr(0, set.find('=')) == entry.substr(0, entry.find('='));
    if (!replaced) env_strings.push_back(entry);
  }
  env_strings.insert(env_strings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (int fd : closed) posix_spawn_file_actions_addclose(&actions, fd);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, raw[0], &actions, &attributes, raw.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// The exit status, or 128 + the signal that ended it.
int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class HostileRunTest : public ::testing::Test {
 protected:
  HostileRunTest() {
    board::WriteSampleBoard(dir_.path());
    board::WriteSampleUploads(dir_.path());
  }
  TempDir dir_;
};

// Standard output that cannot be written: the run fails with 101 before it
// touches a file, whatever the command. Closed descriptors are never handed
// to a data file.
TEST_F(HostileRunTest, StandardOutputClosedOrFullChangesNothing) {
  const board::Snapshot before = board::TakeSnapshot(dir_.path(), kBoardFiles);
  struct Case {
    std::vector<std::string> args;
    std::vector<int> closed;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"list", "GAMES"}, {1}, "/dev/null"},       {{"refresh", "GAMES"}, {1}, "/dev/null"},
      {{"flag", "+F", "GAMES"}, {1}, "/dev/null"}, {{"add", "GAMES"}, {1}, "/dev/null"},
      {{"add", "GAMES"}, {0, 1, 2}, "/dev/null"},  {{"add", "GAMES"}, {}, "/dev/full"},
      {{"refresh", "GAMES"}, {0, 2}, "/dev/full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " closed " + std::to_string(c.closed.size()) + " to " + c.out);
    EXPECT_EQ(Wait(Start(dir_.path(), c.args, c.closed, c.out)), 101);
    EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir_.path(), kBoardFiles)), "");
  }
  // With standard input and error closed the run works as ever, and its
  // records get none of the console's bytes.
  EXPECT_EQ(Wait(Start(dir_.path(), {"flag", "+F", "GAMES"}, {0, 2})), 0);
  for (const FileEntry& entry : Records(dir_ / "DIRS/GAMES.DIR"))
    EXPECT_TRUE(entry.flags.Has(Flag::kFree)) << entry.name;
  EXPECT_EQ(board::ReadFile(dir_ / "DIRS/GAMES.DIR").size() % FileEntry::kSize, 0u);
}

TEST_F(HostileRunTest, ALinkedAnnouncementIsRefusedAndNothingIsWritten) {
  board::WriteFile(dir_ / "PRECIOUS.TXT", "keep me\r\n");
  ASSERT_EQ(::symlink("PRECIOUS.TXT", (dir_ / "QFX-ANNOUNCE.TXT").c_str()), 0);
  const board::Snapshot before = board::TakeSnapshot(dir_.path(), kBoardFiles);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "GAMES", "/q"}, {"refresh", "GAMES", "/q", "/a"}}) {
    BinaryResult run = RunBinary(args, dir_.path());
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.out, kBanner + "Runtime error 005 at create QFX-ANNOUNCE.TXT.\r\n");
    EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir_.path(), kBoardFiles)), "");
    EXPECT_TRUE(fs::is_symlink(dir_ / "QFX-ANNOUNCE.TXT"));
  }
}

TEST_F(HostileRunTest, ADirectoryFileLockedElsewhereEndsTheWaitWith5) {
  int fd = ::open((dir_ / "DIRS/GAMES.DIR").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  const board::Snapshot before = board::TakeSnapshot(dir_.path(), kBoardFiles);

  // A shared lock: list reads beside it, refresh waits and gives up.
  EXPECT_EQ(RunBinary({"list", "GAMES"}, dir_.path(), {"QFX_LOCK_TIMEOUT=1"}).status, 0);
  auto started = std::chrono::steady_clock::now();
  BinaryResult run = RunBinary({"refresh", "GAMES", "/q"}, dir_.path(), {"QFX_LOCK_TIMEOUT=1"});
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.out,
            kBanner + "GAMES FILES\\GAMES\\ - Runtime error 005 at lock DIRS\\GAMES.DIR.\r\n");
  EXPECT_NE(run.err.find("DIRS\\GAMES.DIR stayed locked by another program"), std::string::npos)
      << run.err;
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 10);

  // An exclusive one keeps list out too.
  lock.l_type = F_WRLCK;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(RunBinary({"list", "GAMES"}, dir_.path(), {"QFX_LOCK_TIMEOUT=0"}).status, 5);
  EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir_.path(), kBoardFiles)), "");

  // Released while a run waits: the run goes on.
  pid_t waiting =
      Start(dir_.path(), {"flag", "+P", "GAMES"}, {}, "/dev/null", {"QFX_LOCK_TIMEOUT=30"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::close(fd);
  EXPECT_EQ(Wait(waiting), 0);
  for (const FileEntry& entry : Records(dir_ / "DIRS/GAMES.DIR"))
    EXPECT_TRUE(entry.flags.Has(Flag::kProtected)) << entry.name;
}

// A stand-in for arj that notes its process id and then blocks, as a real
// one would on a FIFO, so that the run is inside an extraction.
void WriteBlockingArj(const std::string& bin_dir) {
  fs::create_directories(bin_dir);
  board::WriteFile(bin_dir + "/arj",
                   "#!/bin/sh\necho $$ > \"$QFX_TEST_PID_FILE.tmp\"\n"
                   "mv \"$QFX_TEST_PID_FILE.tmp\" \"$QFX_TEST_PID_FILE\"\n"
                   "exec sleep 60\n");
  ::chmod((bin_dir + "/arj").c_str(), 0755);
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST_F(HostileRunTest, EachSignalEndsTheRunCleanly) {
  WriteBlockingArj(dir_ / "bin");
  std::string tmp = dir_.MakeDir("tmp");
  std::string path = std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin");
  const board::Snapshot before = board::TakeSnapshot(dir_.path(), kBoardFiles);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    std::string pid_file = dir_ / "arj.pid";
    std::remove(pid_file.c_str());
    pid_t qfx = Start(
        dir_.path(), {"add", "GAMES", "/q"}, {}, "/dev/null",
        {"PATH=" + dir_ / "bin" + ":" + path, "TMPDIR=" + tmp, "QFX_TEST_PID_FILE=" + pid_file});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!board::FileExists(pid_file) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(board::FileExists(pid_file)) << "arj never started";
    pid_t arj = std::stoi(board::ReadFile(pid_file));
    ASSERT_EQ(::kill(qfx, signal), 0);
    // Ended by the signal itself, as shells expect.
    EXPECT_EQ(Wait(qfx), 128 + signal);
    EXPECT_FALSE(Alive(arj)) << "the archiver outlived the run";
    EXPECT_TRUE(fs::is_empty(tmp)) << "a private directory was left behind";
    // The records written before are whole, and the list is still there
    // for the next run; nothing else changed.
    std::string dir_file = board::ReadFile(dir_ / "DIRS/GAMES.DIR");
    EXPECT_EQ(dir_file.size() % FileEntry::kSize, 0u);
    EXPECT_EQ(board::ReadFile(dir_ / "FILES/GAMES/FILES.BBS"), before.at("FILES/GAMES/FILES.BBS"));
  }
  // Run again with the real arj, it imports everything.
  BinaryResult run = RunBinary({"add", "GAMES", "/q"}, dir_.path(), {"TMPDIR=" + tmp});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("5 Files added, FILES.BBS kept: 1 lines not imported"), std::string::npos)
      << run.out;
}

// A run killed outright leaves its private directory; the next run that
// makes one removes it, and only those of processes that are gone.
TEST_F(HostileRunTest, AbandonedPrivateDirectoriesAreRemoved) {
  std::string tmp = dir_.MakeDir("tmp");
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  Wait(gone);
  std::string abandoned = tmp + "/qfx-" + std::to_string(gone) + "-AbCd12";
  std::string alive = tmp + "/qfx-" + std::to_string(::getpid()) + "-XyZw34";
  std::string other = tmp + "/qfx-notours";
  for (const std::string& d : {abandoned, alive, other}) fs::create_directories(d + "/sub");
  board::WriteFile(abandoned + "/sub/FILE_ID.DIZ", "left\r\n");
  ::chmod((abandoned + "/sub").c_str(), 0500);

  ASSERT_EQ(RunBinary({"add", "GAMES", "/q"}, dir_.path(), {"TMPDIR=" + tmp}).status, 0);
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists(other));
}

// An upload swapped for a FIFO between its check and the archiver: qfx
// hands the archiver the file it opened, so nothing blocks.
class SwappingDisk : public testkit::ForwardingDisk {
 public:
  using ForwardingDisk::ForwardingDisk;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    int error = inner_.Open(path, mode, file);
    if (error == 0 && path.find("DUKE3D.ARJ") != std::string::npos) Swap(path);
    return error;
  }
  std::optional<std::string> NativePath(const std::string& path) override {
    std::optional<std::string> host = inner_.NativePath(path);
    if (path.find("DUKE3D.ARJ") != std::string::npos) Swap(path);
    return host;
  }
  int swaps = 0;

 private:
  void Swap(const std::string& path) {
    std::string host = path;
    for (char& c : host) c = c == '\\' ? '/' : c;
    std::string fifo = host + ".fifo";
    ::mkfifo(fifo.c_str(), 0644);
    if (::rename(fifo.c_str(), host.c_str()) == 0) ++swaps;
  }
};

TEST_F(HostileRunTest, AnUploadSwappedForAFifoCannotStallTheRun) {
  testkit::ScopedChdir here(dir_.path());
  RealDisk real;
  SwappingDisk swapping(real);
  auto started = std::chrono::steady_clock::now();
  testkit::RunResult run = testkit::RunInProcess({"add", "GAMES", "/q"}, dir_.path(), swapping);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_GT(swapping.swaps, 0);
  EXPECT_LT(seconds, 20);
  // The description came from the file that was checked.
  std::string verbose = board::ReadFile(dir_ / "DATA/VERBOSE.DAT");
  EXPECT_NE(verbose.find("DUKE NUKEM 3D v1.3d"), std::string::npos);
}

// The sysop's files edited on Linux: a lone line feed ends a line.
TEST_F(HostileRunTest, ListsWithLinuxLineEnds) {
  std::string list = board::ReadFile(dir_ / "FILES/GAMES/FILES.BBS");
  std::string linux_list;
  for (char c : list)
    if (c != '\r') linux_list += c;
  board::WriteFile(dir_ / "FILES/GAMES/FILES.BBS", linux_list);
  board::WriteFile(dir_ / "QFX-ADD.CFG", "GAMES 7 Demo Uploader\n");
  BinaryResult run = RunBinary({"add", "/d", "/q"}, dir_.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kBanner +
                         "GAMES FILES\\GAMES\\ - \r\n\r\n"
                         "5 Files added, FILES.BBS kept: 1 lines not imported\r\n");
  std::vector<FileEntry> records = Records(dir_ / "DIRS/GAMES.DIR");
  int imported = 0;
  for (const FileEntry& entry : records) {
    if (entry.uploader_name != "Demo Uploader") continue;
    ++imported;
    EXPECT_EQ(entry.uploader_number, 7);
    EXPECT_EQ(entry.description.find('\n'), std::string::npos) << entry.description;
  }
  EXPECT_EQ(imported, 5);
  // The line kept is rewritten the DOS way.
  EXPECT_EQ(board::ReadFile(dir_ / "FILES/GAMES/FILES.BBS"),
            "MISSING.ZIP   Listed but never uploaded\r\n");
  EXPECT_NE(run.err.find("FILES.BBS line 6: MISSING.ZIP not imported: no such file in the area"),
            std::string::npos)
      << run.err;

  board::WriteFile(dir_ / "QFX-LIST.CFG", "UTILS\nGAMES\n");
  run = RunBinary({"list"}, dir_.path());
  EXPECT_EQ(run.status, 0);
  size_t utils = run.out.find("Utilities");
  size_t games = run.out.find("Games");
  EXPECT_NE(utils, std::string::npos) << run.out;
  EXPECT_NE(games, std::string::npos) << run.out;
  EXPECT_LT(utils, games);
}

// An empty text reads nothing wherever it points, before the store's start
// too.
TEST_F(HostileRunTest, AnEmptyTextAtANegativeOffsetReadsNothing) {
  FileEntry entry = board::MakeEntry("CHEATS.TXT", 12, "Cheat codes");
  entry.verbose_offset = -1000;
  entry.verbose_length = 0;
  board::WriteFile(dir_ / "DIRS/GAMES.DIR", board::DirectoryBytes({entry}));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list", "GAMES"},
                                               {"flag", "+F", "GAMES"},
                                               {"refresh", "/d", "GAMES"}}) {
    BinaryResult run = RunBinary(args, dir_.path());
    EXPECT_EQ(run.status, 0) << args[0] << ": " << run.out;
    EXPECT_EQ(run.out.find("Runtime error"), std::string::npos) << run.out;
  }
}

// A drive without its variable is a setup mistake: the run ends with 3 and
// says which variable to set, and no area is taken for offline or empty.
TEST_F(HostileRunTest, AnUnmappedDriveEndsAddWith3) {
  board::WriteFile(dir_ / "DATA/FBASES.DAT",
                   board::CatalogueBytes({{"GAMES", "Games", "D:\\GAMES\\"}}));
  const board::Snapshot before = board::TakeSnapshot(dir_.path(), kBoardFiles);
  BinaryResult run = RunBinary({"add", "GAMES"}, dir_.path(), {"QFX_DRIVE_C=/"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out,
            kBanner + "GAMES D:\\GAMES\\ - Runtime error 003 at find D:\\GAMES\\FILES.BBS.\r\n");
  EXPECT_EQ(run.out.find("No new files to add"), std::string::npos);
  EXPECT_NE(run.err.find("drive D: is not mapped: set QFX_DRIVE_D"), std::string::npos) << run.err;
  EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir_.path(), kBoardFiles)), "");
}

// Names that are never looked up (they could leave the area's directory)
// do not hide the unmapped drive: refresh stops at the first record, before
// any is marked Offline, and says which variable to set.
TEST_F(HostileRunTest, AnUnmappedDriveEndsRefreshWith3WhateverTheNamesHold) {
  board::WriteFile(dir_ / "DATA/FBASES.DAT",
                   board::CatalogueBytes({{"GAMES", "Games", "D:\\GAMES\\"}}));
  struct Case {
    std::vector<std::string> names;
    std::string place;  // where the run meets the drive
  } cases[] = {
      {{"../QF.DAT"}, "D:\\GAMES\\"},
      {{"A:FOO.ZIP", "DOOM.ZIP"}, "D:\\GAMES\\"},
      {{"..", "..\\VERBOSE.DAT", "."}, "D:\\GAMES\\"},
      {{""}, "D:\\GAMES\\"},
      {{"DOOM.ZIP", "../QF.DAT"}, "D:\\GAMES\\DOOM.ZIP"},
  };
  for (const Case& c : cases) {
    std::vector<FileEntry> entries;
    for (const std::string& name : c.names) entries.push_back(board::MakeEntry(name, 100, "x"));
    board::WriteFile(dir_ / "DIRS/GAMES.DIR", board::DirectoryBytes(entries));
    for (const char* quiet : {"/q", "/u"}) {
      SCOPED_TRACE(c.names[0] + " " + quiet);
      const board::Snapshot before = board::TakeSnapshot(dir_.path(), kBoardFiles);
      BinaryResult run =
          RunBinary({"refresh", "/d", quiet, "GAMES"}, dir_.path(), {"QFX_DRIVE_C=/"});
      EXPECT_EQ(run.status, 3);
      EXPECT_EQ(run.out,
                kBanner + "GAMES D:\\GAMES\\ - Runtime error 003 at find " + c.place + ".\r\n");
      EXPECT_EQ(run.err, "qfx: drive D: is not mapped: set QFX_DRIVE_D\n");
      EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir_.path(), kBoardFiles)), "");
    }
  }
}

// A board of more directory files than a process may hold open: pack
// opens one at a time, so 1,200 of them pack under the usual limit of 1,024
// descriptors, soft and hard, and keep every text.
TEST_F(HostileRunTest, PackOfMoreDirectoryFilesThanDescriptors) {
  std::string games = board::ReadFile(dir_ / "DIRS/GAMES.DIR");
  for (int n = 0; n < 1200; ++n)
    board::WriteFile(dir_ / ("DIRS/A" + std::to_string(n) + ".DIR"), games);
  std::vector<FileEntry> before = Records(dir_ / "DIRS/GAMES.DIR");
  std::string texts_before = board::ReadFile(dir_ / "DATA/VERBOSE.DAT");
  BinaryResult run = testkit::RunProgram(
      "/bin/sh", {"-c", "ulimit -S -n 1024 && ulimit -H -n 1024 && exec \"$0\" pack", QFX_BINARY},
      dir_.path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("VERBOSE.DAT packed: "), std::string::npos) << run.out;
  std::string texts = board::ReadFile(dir_ / "DATA/VERBOSE.DAT");
  for (int n : {0, 599, 1199}) {
    std::vector<FileEntry> after = Records(dir_ / ("DIRS/A" + std::to_string(n) + ".DIR"));
    ASSERT_EQ(after.size(), before.size());
    for (size_t r = 0; r < after.size(); ++r) {
      if (before[r].verbose_offset < 0) continue;
      EXPECT_EQ(texts.substr(static_cast<size_t>(after[r].verbose_offset), after[r].verbose_length),
                texts_before.substr(static_cast<size_t>(before[r].verbose_offset),
                                    before[r].verbose_length))
          << n << " " << after[r].name;
    }
  }
}

}  // namespace
}  // namespace qfx
