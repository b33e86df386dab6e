#include "platform/real_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos_error.h"
#include "platform/dos_stamp.h"
#include "platform/interrupt.h"
#include "platform/run_error.h"

namespace qfx {

namespace {

constexpr int32_t kMaxFileSize = INT32_MAX;

// The DOS read-only attribute: no write permission bit at all.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

class PosixFile : public File {
 public:
  // `size_at_open` is the length the opening fstat saw.
  PosixFile(int fd, int64_t size_at_open, int lock_seconds)
      : fd_(fd), size_at_open_(size_at_open), lock_seconds_(lock_seconds) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int Size(int64_t* size) override {
    // Asked first thing after the open, the length is the one the open
    // measured: nothing of ours came between, so a fresh fstat could only
    // tell the same or race with another program alike.
    if (size_at_open_ >= 0) {
      *size = size_at_open_;
      size_at_open_ = -1;
      return kDosOk;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) return kReadFault;
    *size = st.st_size;
    return kDosOk;
  }

  int Read(int64_t offset, void* buffer, size_t n, size_t* done) override {
    size_at_open_ = -1;
    *done = 0;
    if (offset < 0) return kReadFault;
    char* out = static_cast<char*>(buffer);
    while (*done < n) {
      ssize_t got = ::pread(fd_, out + *done, n - *done,
                            static_cast<off_t>(offset + static_cast<int64_t>(*done)));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return kReadFault;
      if (got == 0) break;
      *done += static_cast<size_t>(got);
    }
    return kDosOk;
  }

  int Write(int64_t offset, const void* data, size_t n) override {
    size_at_open_ = -1;
    if (offset < 0) return kWriteFault;
    const char* in = static_cast<const char*>(data);
    size_t written = 0;
    while (written < n) {
      ssize_t put = ::pwrite(fd_, in + written, n - written,
                             static_cast<off_t>(offset + static_cast<int64_t>(written)));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return kWriteFault;
      written += static_cast<size_t>(put);
    }
    return kDosOk;
  }

  int Sync() override {
    size_at_open_ = -1;
    for (;;) {
      if (::fdatasync(fd_) == 0) return kDosOk;
      if (errno == EINTR) continue;
      // A file system that cannot sync has nothing more to make durable.
      if (errno == EINVAL || errno == EROFS) return kDosOk;
      return kWriteFault;
    }
  }

  int Lock(LockKind kind) override {
    // The length seen at the open may have changed before the lock came.
    size_at_open_ = -1;
    struct flock lock = {};
    lock.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however it grows
    struct timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    long pause_us = 200;
    for (;;) {
      // Tried without blocking and polled, so a signal or the deadline
      // ends the wait at once and no timer is needed.
      if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) return kDosOk;
      if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
        // A file system without such locks: there is nothing to wait for.
        if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP) return kDosOk;
        return kAccessDenied;
      }
      CheckInterrupt();
      struct timespec now;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      double waited = static_cast<double>(now.tv_sec - start.tv_sec) +
                      static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
      if (waited >= lock_seconds_) return kAccessDenied;
      struct timespec pause = {0, pause_us * 1000};
      ::nanosleep(&pause, nullptr);
      if (pause_us < 20000) pause_us *= 2;
    }
  }

  int AwaitNoWriters() override {
    // A read lease is granted only while no one holds the file open for
    // writing. Where leases are not to be had (another owner, a file
    // system without them) a short pause has to do.
    for (int waited_ms = 0; waited_ms < 2000; ++waited_ms) {
      if (::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        return kDosOk;
      }
      if (errno != EAGAIN && errno != EINTR) {
        struct timespec pause = {0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
        return kDosOk;
      }
      CheckInterrupt();
      struct timespec pause = {0, 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
    return kDosOk;
  }

  void TakeModeAndOwnerOf(File& original) override {
    struct stat st;
    if (original.Descriptor() < 0 || ::fstat(original.Descriptor(), &st) != 0) return;
    // The owner first: a change of owner may clear set-id bits.
    [[maybe_unused]] int ignored = ::fchown(fd_, st.st_uid, st.st_gid);
    ::fchmod(fd_, st.st_mode & 07777);
  }

  int Descriptor() override { return fd_; }

  int Close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
      return errno == EIO || errno == ENOSPC || errno == EDQUOT ? kWriteFault : kAccessDenied;
    return kDosOk;
  }

 private:
  int fd_;
  int64_t size_at_open_;  // -1 once any other operation has run
  int lock_seconds_;
};

// O_NONBLOCK so that a FIFO in a file's place cannot stall the open. A
// file of a fixed name is never written through a link in its place.
int OpenFlags(OpenMode mode) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kAppend: flags |= O_RDWR | O_NOFOLLOW; break;
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    // Others append to it too: every write goes to the end as it is then.
    case OpenMode::kCreateOrAppend: flags |= O_RDWR | O_CREAT | O_NOFOLLOW | O_APPEND; break;
  }
  return flags;
}

bool RefusesLinks(OpenMode mode) { return mode != OpenMode::kReadWrite && mode != OpenMode::kRead; }

bool Creates(OpenMode mode) {
  return mode == OpenMode::kCreate || mode == OpenMode::kCreateOrAppend;
}

// Checks an opened descriptor and hands it over as a File; closes it and
// returns the error when it is no regular file, or read-only for writing.
int AdoptOpened(int fd, int open_flags, bool writing, int lock_seconds,
                std::unique_ptr<File>* file) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writing && IsReadOnly(st))) {
    ::close(fd);
    return kAccessDenied;
  }
  // F_SETFL sets only O_APPEND, O_NONBLOCK and flags never asked for here:
  // O_NONBLOCK goes, O_APPEND stays where it was asked for.
  ::fcntl(fd, F_SETFL, open_flags & O_APPEND);
  *file = std::make_unique<PosixFile>(fd, static_cast<int64_t>(st.st_size), lock_seconds);
  return kDosOk;
}

// The directory part of a host path ("." for a bare name).
std::string DirectoryOf(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

}  // namespace

int EnvironmentLockSeconds() {
  const char* value = std::getenv("QFX_LOCK_TIMEOUT");
  if (value == nullptr || *value == '\0') return RealDisk::kDefaultLockSeconds;
  char* end = nullptr;
  long seconds = std::strtol(value, &end, 10);
  if (*end != '\0' || seconds < 0) return RealDisk::kDefaultLockSeconds;
  return seconds > 86400 ? 86400 : static_cast<int>(seconds);
}

std::string RealDisk::Map(const std::string& path, const char* operation) {
  std::optional<std::string> host = MapDosPath(path, drives_);
  if (!host) {
    std::string variable = "QFX_DRIVE_";
    variable += static_cast<char>(path[0] >= 'a' ? path[0] - 'a' + 'A' : path[0]);
    Fail(kPathNotFound, operation, path,
         "drive " + path.substr(0, 2) + " is not mapped: set " + variable +
             " to the Linux directory that holds it");
  }
  return std::move(*host);
}

std::optional<FoundFile> RealDisk::FindFile(const std::string& path) {
  std::optional<std::string> host = Map(path, "find");
  struct stat st;
  // A name there as written needs no case resolution: that is the entry it
  // would give. Otherwise resolve, and test what it found.
  if (::stat(host->c_str(), &st) != 0) {
    ResolvedPath resolved = ResolveCase(*host);
    if (resolved.status != ResolvedPath::kFound) return std::nullopt;
    if (::stat(resolved.path.c_str(), &st) != 0) return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  FoundFile found;
  found.size = st.st_size > kMaxFileSize ? kMaxFileSize : static_cast<int32_t>(st.st_size);
  found.dos_stamp = DosStampFromTime(st.st_mtime);
  return found;
}

int RealDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  std::optional<std::string> host = Map(path, Creates(mode) ? "create" : "open");
  bool writing = mode != OpenMode::kRead;
  int flags = OpenFlags(mode);

  // The common case, a name that is there as written, in one open. It is
  // the entry the case resolution would pick, and the checks that follow
  // give what the checks before an open would. Any failure takes the full
  // road below, which finds the same file or the same error.
  if (!Creates(mode)) {
    int fd = ::open(host->c_str(), flags, 0666);
    if (fd >= 0) return AdoptOpened(fd, flags, writing, lock_seconds_, file);
    if (errno == ELOOP && RefusesLinks(mode)) return kAccessDenied;
  }

  ResolvedPath resolved = ResolveCase(*host);
  if (resolved.status == ResolvedPath::kPathMissing) return kPathNotFound;
  if (resolved.status == ResolvedPath::kFileMissing && !Creates(mode)) return kFileNotFound;

  if (resolved.status == ResolvedPath::kFound) {
    // Checked before opening so that a read-only file is never truncated,
    // and so the rule holds for root as well.
    struct stat st;
    if (RefusesLinks(mode) && ::lstat(resolved.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return kAccessDenied;
    if (::stat(resolved.path.c_str(), &st) != 0) return DosErrorFromErrno(errno, true);
    if (S_ISDIR(st.st_mode)) return kAccessDenied;
    if (writing && IsReadOnly(st)) return kAccessDenied;
  }

  int fd = ::open(resolved.path.c_str(), flags, 0666);
  if (fd < 0)
    return errno == ELOOP && RefusesLinks(mode) ? kAccessDenied : DosErrorFromErrno(errno, true);
  return AdoptOpened(fd, flags, writing, lock_seconds_, file);
}

int RealDisk::Remove(const std::string& path) {
  std::optional<std::string> host = Map(path, "delete");
  ResolvedPath resolved = ResolveCase(*host);
  if (resolved.status != ResolvedPath::kFound) return kDosOk;
  struct stat st;
  if (::lstat(resolved.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kAccessDenied;
  if (::unlink(resolved.path.c_str()) != 0 && errno != ENOENT)
    return DosErrorFromErrno(errno, true);
  return kDosOk;
}

std::optional<std::string> RealDisk::HostPath(const std::string& path) {
  std::optional<std::string> host = Map(path, "find");
  ResolvedPath resolved = ResolveCase(*host);
  if (resolved.status != ResolvedPath::kFound) return std::nullopt;
  char* absolute = ::realpath(resolved.path.c_str(), nullptr);
  if (absolute == nullptr) return std::nullopt;
  std::string result(absolute);
  std::free(absolute);
  struct stat st;
  if (::stat(result.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return result;
}

int RealDisk::ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  std::optional<std::string> host = Map(dir_path, "find");
  while (host->size() > 1 && host->back() == '/') host->pop_back();
  std::string dir = *host;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    ResolvedPath resolved = ResolveCase(dir);
    if (resolved.status != ResolvedPath::kFound) return kPathNotFound;
    dir = resolved.path;
    if (::stat(dir.c_str(), &st) != 0) return kPathNotFound;
  }
  if (!S_ISDIR(st.st_mode)) return kPathNotFound;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return DosErrorFromErrno(errno, false);
  int dir_fd = ::dirfd(stream);
  while (struct dirent* item = ::readdir(stream)) {
    if (item->d_name[0] == '.' &&
        (item->d_name[1] == 0 || (item->d_name[1] == '.' && item->d_name[2] == 0)))
      continue;
    if (item->d_type != DT_REG && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN) continue;
    if (::fstatat(dir_fd, item->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    DirectoryEntry entry;
    entry.name = item->d_name;
    entry.found.size = st.st_size > kMaxFileSize ? kMaxFileSize : static_cast<int32_t>(st.st_size);
    entry.found.dos_stamp = DosStampFromTime(st.st_mtime);
    entries->push_back(std::move(entry));
  }
  ::closedir(stream);
  return kDosOk;
}

int RealDisk::SyncDirectory(const std::string& path) {
  std::string host = Map(path, "sync");
  ResolvedPath resolved = ResolveCase(host);
  if (resolved.status == ResolvedPath::kPathMissing) return kPathNotFound;
  std::string dir = DirectoryOf(resolved.path);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, false);
  int error = kDosOk;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != EROFS) error = kWriteFault;
    break;
  }
  ::close(fd);
  return error;
}

int RealDisk::Rename(const std::string& from, const std::string& to) {
  std::string from_host = Map(from, "rename");
  std::string to_host = Map(to, "rename");
  ResolvedPath source = ResolveCase(from_host);
  if (source.status == ResolvedPath::kPathMissing) return kPathNotFound;
  if (source.status == ResolvedPath::kFileMissing) return kFileNotFound;
  struct stat st;
  if (::lstat(source.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kAccessDenied;
  ResolvedPath target = ResolveCase(to_host);
  if (target.status == ResolvedPath::kPathMissing) return kPathNotFound;
  if (target.status == ResolvedPath::kFound && ::lstat(target.path.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode))
    return kAccessDenied;
  if (::rename(source.path.c_str(), target.path.c_str()) != 0)
    return DosErrorFromErrno(errno, true);
  return kDosOk;
}

}  // namespace qfx
