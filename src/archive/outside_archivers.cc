#include "archive/outside_archivers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "archive/archive_headers.h"
#include "platform/diagnostics.h"
#include "platform/dos_error.h"
#include "platform/limited_program.h"
#include "platform/private_temp_dir.h"

namespace qfx {

namespace {

// The archive is handed to the tool as a link of this plain name in the
// private directory: the tool never sees a Linux path that could start with
// "-", hold wildcards, or lack the extension it would otherwise add.
constexpr const char* kArjLink = "archive.arj";
constexpr const char* kArcLink = "archive.arc";

// What nomarch may print past the member (later members of the same name)
// before it is stopped.
constexpr int64_t kMaxExtraOutput = kMaxMemberBytes;

// The archive as qfx itself opened and checked it: a regular file (the open
// refuses anything else without blocking on a FIFO), its headers walked to
// the description member. The archiver is handed this very file.
struct CheckedArchive {
  std::unique_ptr<File> file;
  MemberHeader header;
};

std::optional<CheckedArchive> OpenChecked(DiskInterface& disk, const std::string& path,
                                          std::optional<MemberHeader> (*scan)(File&),
                                          Diagnostics* diagnostics) {
  CheckedArchive archive;
  if (disk.Open(path, OpenMode::kRead, &archive.file) != kDosOk) return std::nullopt;
  std::optional<MemberHeader> header = scan(*archive.file);
  if (!header) return std::nullopt;
  if (header->size > kMaxMemberBytes) {
    WarnUnreadable(diagnostics, path, "FILE_ID.DIZ is too big to be a description");
    return std::nullopt;
  }
  archive.header = std::move(*header);
  return archive;
}

// A private directory holding a link to the archive at `link_name`: to the
// descriptor the child is handed, so that whatever is put at the archive's
// name since it was checked is never what the archiver reads.
std::unique_ptr<PrivateTempDir> PrepareDirectory(DiskInterface& disk, const std::string& path,
                                                 File& file, const char* link_name) {
  std::string target;
  if (file.Descriptor() >= 0) {
    target = "/proc/self/fd/" + std::to_string(kHandedDescriptor);
  } else {
    // A file of no descriptor (a test's disk) is reached by its name.
    std::optional<std::string> native = disk.NativePath(path);
    if (!native) return nullptr;
    target = *native;
  }
  auto dir = std::make_unique<PrivateTempDir>();
  if (!dir->ok()) return nullptr;
  std::string link = dir->path() + "/" + link_name;
  if (::symlink(target.c_str(), link.c_str()) != 0) return nullptr;
  return dir;
}

// Whether the archiver ran to a clean end; warns of why not.
bool RanCleanly(const ProgramOutcome& run, const char* program, const char* package,
                const std::string& path, Diagnostics* diagnostics) {
  if (run.missing) {
    if (diagnostics != nullptr) {
      diagnostics->WarningOnce(std::string(program) +
                               " is not installed: no descriptions are read from such uploads"
                               " (install the Debian package " +
                               package + ")");
    }
    return false;
  }
  if (run.timed_out) {
    WarnUnreadable(diagnostics, path, std::string(program) + " did not finish in time");
    return false;
  }
  if (run.started && run.exited && run.exit_status == 0) return true;
  if (run.started && !run.exited && run.signal == SIGXFSZ) {
    WarnUnreadable(diagnostics, path, "FILE_ID.DIZ is too big to be a description");
  } else {
    WarnUnreadable(diagnostics, path, "damaged or encrypted");
  }
  return false;
}

// The one file the tool left beside the link, opened for reading: it must
// be named FILE_ID.DIZ in some case, a regular file with no other name,
// reached without following any link. -1 otherwise.
int OpenOnlyPlainFile(const std::string& dir_path, const char* link_name) {
  int dir_fd = ::open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return -1;
  int list_fd = ::dup(dir_fd);
  DIR* dir = list_fd >= 0 ? ::fdopendir(list_fd) : nullptr;
  if (dir == nullptr) {
    if (list_fd >= 0) ::close(list_fd);
    ::close(dir_fd);
    return -1;
  }
  std::vector<std::string> names;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || name == link_name) continue;
    names.push_back(name);
  }
  ::closedir(dir);

  int fd = -1;
  struct stat before;
  if (names.size() == 1 && IsDescriptionName(names[0]) &&
      ::fstatat(dir_fd, names[0].c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(before.st_mode) && before.st_nlink == 1) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    fd = ::openat(dir_fd, names[0].c_str(), flags);
    // The tool keeps the member's own mode, which may deny reading.
    if (fd < 0 && errno == EACCES && ::fchmodat(dir_fd, names[0].c_str(), 0400, 0) == 0) {
      fd = ::openat(dir_fd, names[0].c_str(), flags);
    }
    struct stat after;
    if (fd >= 0 && (::fstat(fd, &after) != 0 || !S_ISREG(after.st_mode) ||
                    after.st_ino != before.st_ino || after.st_dev != before.st_dev)) {
      ::close(fd);
      fd = -1;
    }
  }
  ::close(dir_fd);
  return fd;
}

// A member unpacked into the private directory; the directory goes with it.
class UnpackedMember : public MemberReader {
 public:
  UnpackedMember(std::unique_ptr<PrivateTempDir> dir, int fd) : dir_(std::move(dir)), fd_(fd) {}
  ~UnpackedMember() override { ::close(fd_); }

 protected:
  long ReadSome(char* buffer, size_t n) override {
    for (;;) {
      ssize_t got = ::read(fd_, buffer, n);
      if (got < 0 && errno == EINTR) continue;
      return got < 0 ? -1 : static_cast<long>(got);
    }
  }

 private:
  std::unique_ptr<PrivateTempDir> dir_;
  int fd_;
};

class BufferedMember : public MemberReader {
 public:
  explicit BufferedMember(std::string data) : data_(std::move(data)) {}

 protected:
  long ReadSome(char* buffer, size_t n) override {
    size_t take = data_.size() - pos_ < n ? data_.size() - pos_ : n;
    std::memcpy(buffer, data_.data() + pos_, take);
    pos_ += take;
    return static_cast<long>(take);
  }

 private:
  std::string data_;
  size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<MemberReader> ExtractArjMember(DiskInterface& disk, const std::string& path,
                                               Diagnostics* diagnostics) {
  std::optional<CheckedArchive> archive = OpenChecked(disk, path, &FindArjDescription, diagnostics);
  if (!archive) return nullptr;
  std::unique_ptr<PrivateTempDir> dir = PrepareDirectory(disk, path, *archive->file, kArjLink);
  if (!dir) return nullptr;

  ProgramLimits limits;
  // A member larger than its header said stops arj with SIGXFSZ: no
  // description, never a cut one.
  limits.max_file_bytes = kMaxMemberBytes;
  // e: unpack without paths; -+: ignore ARJ_SW; -y: ask nothing; -p: match
  // the whole stored path, so only the root member; -jc1: stop after it,
  // so a later member of that name cannot replace it. arj checks the
  // member's CRC and fails when it does not match.
  ProgramOutcome run =
      RunLimitedProgram({"arj", "e", "-+", "-y", "-p", "-jc1", kArjLink, archive->header.name},
                        dir->path(), limits, nullptr, archive->file->Descriptor());
  if (!RanCleanly(run, "arj", "arj", path, diagnostics)) return nullptr;

  int fd = OpenOnlyPlainFile(dir->path(), kArjLink);
  if (fd < 0) {
    WarnUnreadable(diagnostics, path, "arj left no FILE_ID.DIZ");
    return nullptr;
  }
  return std::make_unique<UnpackedMember>(std::move(dir), fd);
}

std::unique_ptr<MemberReader> ExtractArcMember(DiskInterface& disk, const std::string& path,
                                               Diagnostics* diagnostics) {
  std::optional<CheckedArchive> archive = OpenChecked(disk, path, &FindArcDescription, diagnostics);
  if (!archive) return nullptr;
  std::unique_ptr<PrivateTempDir> dir = PrepareDirectory(disk, path, *archive->file, kArcLink);
  if (!dir) return nullptr;

  const int64_t wanted = archive->header.size;
  std::string data;
  int64_t extra = 0;
  auto take = [&](const char* bytes, size_t n) {
    size_t room = static_cast<size_t>(wanted) - data.size();
    size_t used = n < room ? n : room;
    data.append(bytes, used);
    // Later members of the same exact name follow; they must unpack too.
    extra += static_cast<int64_t>(n - used);
    return extra <= kMaxExtraOutput;
  };
  ProgramLimits limits;
  // -p writes to the pipe only; any file it tried to write would end it.
  limits.max_file_bytes = 0;
  // -p: unpack to standard output; -U: keep the stored case, so that the
  // name matches that member's exact name only. nomarch fails on a bad CRC.
  ProgramOutcome run = RunLimitedProgram({"nomarch", "-p", "-U", kArcLink, archive->header.name},
                                         dir->path(), limits, take, archive->file->Descriptor());
  if (run.stopped) {
    WarnUnreadable(diagnostics, path, "nomarch wrote more than the archive holds");
    return nullptr;
  }
  if (!RanCleanly(run, "nomarch", "nomarch", path, diagnostics)) return nullptr;
  if (static_cast<int64_t>(data.size()) != wanted) {
    WarnUnreadable(diagnostics, path, "damaged");
    return nullptr;
  }
  return std::make_unique<BufferedMember>(std::move(data));
}

namespace {

// An archiver's own test of the whole archive, run on the file qfx opened.
ArchiveTest RunArchiverTest(DiskInterface& disk, const std::string& path, const char* program,
                            const char* test_word, const char* link_name) {
  std::unique_ptr<File> file;
  if (disk.Open(path, OpenMode::kRead, &file) != kDosOk) {
    return {ArchiveTest::kUntested, "it cannot be read"};
  }
  std::unique_ptr<PrivateTempDir> dir = PrepareDirectory(disk, path, *file, link_name);
  if (!dir) {
    file->Close();
    return {ArchiveTest::kUntested, "no private directory for " + std::string(program)};
  }
  ProgramLimits limits;
  // A test writes nothing.
  limits.max_file_bytes = 0;
  limits.cpu_seconds = kMaxTestSeconds;
  limits.wall_seconds = kMaxTestSeconds;
  std::vector<std::string> argv = {program, test_word};
  // arj: -+ ignores ARJ_SW, -y asks nothing.
  if (std::string_view(program) == "arj") argv.insert(argv.end(), {"-+", "-y"});
  argv.push_back(link_name);
  ProgramOutcome run = RunLimitedProgram(argv, dir->path(), limits, nullptr, file->Descriptor());
  file->Close();
  if (run.missing) return {ArchiveTest::kUntested, std::string(program) + " is not installed"};
  if (run.timed_out) {
    return {ArchiveTest::kUntested, std::string(program) + " did not finish its test in " +
                                        std::to_string(kMaxTestSeconds) + " seconds"};
  }
  if (!run.started) return {ArchiveTest::kUntested, std::string(program) + " could not be started"};
  if (run.exited && run.exit_status == 0) return {};
  std::string how = run.exited ? "status " + std::to_string(run.exit_status)
                               : "signal " + std::to_string(run.signal);
  return {ArchiveTest::kFailed, std::string(program) + "'s test failed (" + how + ")"};
}

}  // namespace

ArchiveTest TestArjArchive(DiskInterface& disk, const std::string& path) {
  return RunArchiverTest(disk, path, "arj", "t", kArjLink);
}

ArchiveTest TestArcArchive(DiskInterface& disk, const std::string& path) {
  return RunArchiverTest(disk, path, "nomarch", "-t", kArcLink);
}

}  // namespace qfx
