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

std::optional<MemberHeader> ScanHeaders(DiskInterface& disk, const std::string& path,
                                        std::optional<MemberHeader> (*scan)(File&)) {
  std::unique_ptr<File> file;
  if (disk.Open(path, OpenMode::kRead, &file) != kDosOk) return std::nullopt;
  std::optional<MemberHeader> header = scan(*file);
  file->Close();
  return header;
}

// A private directory holding a link to the archive at `link_name`.
std::unique_ptr<PrivateTempDir> PrepareDirectory(DiskInterface& disk, const std::string& path,
                                                 const char* link_name) {
  std::optional<std::string> native = disk.NativePath(path);
  if (!native) return nullptr;
  auto dir = std::make_unique<PrivateTempDir>();
  if (!dir->ok()) return nullptr;
  std::string link = dir->path() + "/" + link_name;
  if (::symlink(native->c_str(), link.c_str()) != 0) return nullptr;
  return dir;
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

std::unique_ptr<MemberReader> ExtractArjMember(DiskInterface& disk, const std::string& path) {
  std::optional<MemberHeader> header = ScanHeaders(disk, path, &FindArjDescription);
  if (!header) return nullptr;
  std::unique_ptr<PrivateTempDir> dir = PrepareDirectory(disk, path, kArjLink);
  if (!dir) return nullptr;

  ProgramLimits limits;
  // A larger member stops arj with SIGXFSZ: its text ends at the cap.
  limits.max_file_bytes = kMaxMemberBytes;
  // e: unpack without paths; -+: ignore ARJ_SW; -y: ask nothing; -p: match
  // the whole stored path, so only the root member; -jc1: stop after it,
  // so a later member of that name cannot replace it.
  ProgramOutcome run = RunLimitedProgram(
      {"arj", "e", "-+", "-y", "-p", "-jc1", kArjLink, header->name}, dir->path(), limits);
  bool capped = run.started && !run.exited && run.signal == SIGXFSZ;
  bool clean = run.started && run.exited && run.exit_status == 0;
  if (!capped && !clean) return nullptr;

  int fd = OpenOnlyPlainFile(dir->path(), kArjLink);
  if (fd < 0) return nullptr;
  return std::make_unique<UnpackedMember>(std::move(dir), fd);
}

std::unique_ptr<MemberReader> ExtractArcMember(DiskInterface& disk, const std::string& path) {
  std::optional<MemberHeader> header = ScanHeaders(disk, path, &FindArcDescription);
  if (!header) return nullptr;
  std::unique_ptr<PrivateTempDir> dir = PrepareDirectory(disk, path, kArcLink);
  if (!dir) return nullptr;

  const int64_t wanted = header->size < kMaxMemberBytes ? header->size : kMaxMemberBytes;
  const bool over_cap = header->size > kMaxMemberBytes;
  std::string data;
  int64_t extra = 0;
  bool capped = false;
  auto take = [&](const char* bytes, size_t n) {
    size_t room = static_cast<size_t>(wanted) - data.size();
    size_t used = n < room ? n : room;
    data.append(bytes, used);
    if (over_cap && static_cast<int64_t>(data.size()) == wanted) {
      capped = true;
      return false;
    }
    // Later members of the same exact name follow; they must unpack too.
    extra += static_cast<int64_t>(n - used);
    return extra <= kMaxExtraOutput;
  };
  ProgramLimits limits;
  // -p writes to the pipe only; any file it tried to write would end it.
  limits.max_file_bytes = 0;
  // -p: unpack to standard output; -U: keep the stored case, so that the
  // name matches that member's exact name only.
  ProgramOutcome run =
      RunLimitedProgram({"nomarch", "-p", "-U", kArcLink, header->name}, dir->path(), limits, take);
  if (!run.started || static_cast<int64_t>(data.size()) != wanted) return nullptr;
  if (!capped && !(run.exited && run.exit_status == 0)) return nullptr;
  return std::make_unique<BufferedMember>(std::move(data));
}

}  // namespace qfx
