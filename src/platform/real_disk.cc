#include "platform/real_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/dos_error.h"
#include "platform/dos_stamp.h"
#include "platform/fast_paths.h"
#include "platform/file_length.h"
#include "platform/interrupt.h"
#include "platform/lock_timeout.h"
#include "platform/run_error.h"

namespace qfx {

namespace {

constexpr int32_t kMaxFileSize = INT32_MAX;

// The DOS read-only attribute: no write permission bit at all.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// A native path for the line on standard error: absolute.
std::string PathForMessages(const std::string& native) {
  if (!native.empty() && native[0] == '/') return native;
  char* here = ::getcwd(nullptr, 0);
  if (here == nullptr) return native;
  std::string absolute(here);
  std::free(here);
  if (absolute.back() != '/') absolute += '/';
  return absolute + (native.rfind("./", 0) == 0 ? native.substr(2) : native);
}

using FailureNote = std::shared_ptr<std::optional<DiskFailure>>;

class PosixFile : public File {
 public:
  PosixFile(int fd, int lock_seconds, FailureNote note, std::string dos_path,
            std::string native_path, bool made_here = false)
      : fd_(fd),
        lock_seconds_(lock_seconds),
        made_here_(made_here),
        note_(std::move(note)),
        dos_path_(std::move(dos_path)),
        native_path_(std::move(native_path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int Size(int64_t* size) override {
    if (!OpenFileLength(fd_, size)) return Failed(kReadFault);
    return kDosOk;
  }

  int Read(int64_t offset, void* buffer, size_t n, size_t* done) override {
    *done = 0;
    if (offset < 0) return kReadFault;
    char* out = static_cast<char*>(buffer);
    while (*done < n) {
      ssize_t got = ::pread(fd_, out + *done, n - *done,
                            static_cast<off_t>(offset + static_cast<int64_t>(*done)));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Failed(kReadFault);
      if (got == 0) break;
      *done += static_cast<size_t>(got);
    }
    return kDosOk;
  }

  int Write(int64_t offset, const void* data, size_t n) override {
    if (offset < 0) return kWriteFault;
    const char* in = static_cast<const char*>(data);
    size_t written = 0;
    while (written < n) {
      ssize_t put = ::pwrite(fd_, in + written, n - written,
                             static_cast<off_t>(offset + static_cast<int64_t>(written)));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return Failed(kWriteFault);
      if (put == 0) return kWriteFault;
      written += static_cast<size_t>(put);
    }
    return kDosOk;
  }

  int Sync() override {
    for (;;) {
      // A file this open made has a new inode, its mode and owner
      // included, to make durable with its bytes.
      if ((made_here_ ? ::fsync(fd_) : ::fdatasync(fd_)) == 0) return kDosOk;
      if (errno == EINTR) continue;
      // A file system that cannot sync has nothing more to make durable.
      if (errno == EINVAL || errno == EROFS) return kDosOk;
      return Failed(kWriteFault);
    }
  }

  int Lock(LockKind kind) override {
    if (kind == LockKind::kNone) return kDosOk;
    return LockBytes(kind, 0, 0, true);  // length 0: the whole file, however it grows
  }

  int LockRange(LockKind kind, int64_t start, int64_t length, bool wait) override {
    if (start < 0 || length <= 0) return kAccessDenied;
    return LockBytes(kind, start, length, wait);
  }

  int Truncate(int64_t length) override {
    if (length < 0) return kWriteFault;
    for (;;) {
      if (::ftruncate(fd_, static_cast<off_t>(length)) == 0) return kDosOk;
      if (errno != EINTR) return Failed(kWriteFault);
    }
  }

  std::optional<FileIdentity> Identity() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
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

  void TakeTimesOf(File& original) override {
    struct stat st;
    if (original.Descriptor() < 0 || ::fstat(original.Descriptor(), &st) != 0) return;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd_, times);
  }

  int Descriptor() override { return fd_; }

  bool StillNamed() override {
    struct stat opened, named;
    if (::fstat(fd_, &opened) != 0) return true;
    if (::stat(native_path_.c_str(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  }

  int Close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
      return Failed(errno == EIO || errno == ENOSPC || errno == EDQUOT ? kWriteFault
                                                                       : kAccessDenied);
    return kDosOk;
  }

 private:
  // An open file description lock on [start, start + length), length 0
  // reaching past any end; kNone lets go of it.
  int LockBytes(LockKind kind, int64_t start, int64_t length, bool wait) {
    struct flock lock = {};
    lock.l_type = kind == LockKind::kShared      ? F_RDLCK
                  : kind == LockKind::kExclusive ? F_WRLCK
                                                 : F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    struct timespec started;
    ::clock_gettime(CLOCK_MONOTONIC, &started);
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
      if (!wait) return kAccessDenied;
      CheckInterrupt();
      struct timespec now;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      double waited = static_cast<double>(now.tv_sec - started.tv_sec) +
                      static_cast<double>(now.tv_nsec - started.tv_nsec) / 1e9;
      if (waited >= lock_seconds_) return kAccessDenied;
      struct timespec pause = {0, pause_us * 1000};
      ::nanosleep(&pause, nullptr);
      if (pause_us < 20000) pause_us *= 2;
    }
  }

  // Notes errno for the line on standard error.
  int Failed(int error) {
    std::string reason = std::strerror(errno);
    *note_ = DiskFailure{dos_path_, PathForMessages(native_path_), reason, 0};
    return error;
  }

  int fd_;
  int lock_seconds_;
  bool made_here_;
  FailureNote note_;
  std::string dos_path_;
  std::string native_path_;
};

// O_NONBLOCK so that a FIFO in a file's place cannot stall the open. A
// file of a fixed name is never written through a link in its place.
int OpenFlags(OpenMode mode) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kAppend: flags |= O_RDWR | O_NOFOLLOW; break;
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadOwn: flags |= O_RDONLY | O_NOFOLLOW; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    // Others append to it too: every write goes to the end as it is then.
    case OpenMode::kCreateOrAppend: flags |= O_RDWR | O_CREAT | O_NOFOLLOW | O_APPEND; break;
    // Never through a link, nor over anything there.
    case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  return flags;
}

bool RefusesLinks(OpenMode mode) { return mode != OpenMode::kReadWrite && mode != OpenMode::kRead; }

bool Creates(OpenMode mode) {
  return mode == OpenMode::kCreate || mode == OpenMode::kCreateOrAppend ||
         mode == OpenMode::kCreateNew;
}

// Why an opened descriptor is refused, for people; nullptr when it is not.
const char* RefusalOf(const struct stat& st, bool writing) {
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (writing && IsReadOnly(st)) return "read-only (no write permission bit)";
  return nullptr;
}

// The drive letter of a DOS path, upper-cased.
char UnmappedDrive(const std::string& path) {
  char letter = path.empty() ? 0 : path[0];
  return AsciiUpper(letter);
}

// For a path that stopped the resolution: there but no directory, or not there.
bool Exists(const std::string& native) {
  struct stat st;
  return ::lstat(native.c_str(), &st) == 0;
}

// The directory part of a native path ("." for a bare name).
std::string DirectoryOf(const std::string& native) {
  size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return native.substr(0, slash);
}

}  // namespace

int EnvironmentLockSeconds() { return EnvironmentLockTimeout().seconds; }

std::string RealDisk::Map(const std::string& path, const char* operation) const {
  std::optional<std::string> native = Translate(path);
  if (!native) {
    std::string drive(1, UnmappedDrive(path));
    throw RunError(kPathNotFound, operation, path)
        .WithDetail("drive " + drive + ": is not mapped: set QFX_DRIVE_" + drive);
  }
  return std::move(*native);
}

// Checks an opened descriptor and hands it over as a File; closes it and
// returns the error when it is no regular file, or read-only for writing.
int RealDisk::AdoptOpened(int fd, int open_flags, bool writing, const std::string& path,
                          const std::string& native, std::unique_ptr<File>* file) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int system_error = errno;
    ::close(fd);
    return Failed(kAccessDenied, path, native, system_error);
  }
  if (const char* refusal = RefusalOf(st, writing)) {
    ::close(fd);
    *failure_ = DiskFailure{path, PathForMessages(native), refusal, 0};
    return kAccessDenied;
  }
  // F_SETFL sets only O_APPEND, O_NONBLOCK and flags never asked for here:
  // O_NONBLOCK goes, O_APPEND stays where it was asked for.
  ::fcntl(fd, F_SETFL, open_flags & O_APPEND);
  *file = std::make_unique<PosixFile>(fd, lock_seconds_, failure_, path, native,
                                      (open_flags & O_EXCL) != 0);
  return kDosOk;
}

int RealDisk::Failed(int error, const std::string& path, const std::string& native,
                     int system_error) {
  *failure_ = DiskFailure{path, PathForMessages(native), std::strerror(system_error), 0};
  return error;
}

std::optional<std::string> RealDisk::Translate(const std::string& path) const {
  std::optional<std::string> native = MapDosPath(path, drives_);
  if (native && !base_.empty() && (native->empty() || (*native)[0] != '/')) {
    std::string from_base = base_;
    if (from_base.back() != '/') from_base += '/';
    *native = from_base + *native;
  }
  return native;
}

namespace {

FoundFile FoundOf(const struct stat& st) {
  FoundFile found;
  found.size = st.st_size > kMaxFileSize ? kMaxFileSize : static_cast<int32_t>(st.st_size);
  found.dos_stamp = DosStampFromTime(st.st_mtime);
  return found;
}

// Names tested relative to the directory opened once (the fast path
// "directory-search"): one component for the kernel to walk, not the whole
// path each time. A name not there as written goes the whole way, case
// resolution and all, as FindFile.
class OpenedDirectorySearch : public DirectorySearch {
 public:
  OpenedDirectorySearch(RealDisk& disk, std::string prefix, int dir_fd, std::string stem)
      : disk_(disk), prefix_(std::move(prefix)), dir_fd_(dir_fd), leaf_(std::move(stem)) {
    stem_size_ = leaf_.size();
  }
  ~OpenedDirectorySearch() override { ::close(dir_fd_); }

  std::optional<FoundFile> Find(const std::string& name) override {
    if (prefix_.size() + name.size() > kMaxDosPath)
      return disk_.FindFile(JoinDosPath(prefix_, name));
    leaf_.resize(stem_size_);
    leaf_ += name;
    struct stat st;
    if (::fstatat(dir_fd_, leaf_.c_str(), &st, 0) != 0)
      return disk_.FindFile(JoinDosPath(prefix_, name));
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return FoundOf(st);
  }

 private:
  // JoinDosPath cuts a longer path.
  static constexpr size_t kMaxDosPath = 255;

  RealDisk& disk_;
  std::string prefix_;
  int dir_fd_;
  std::string leaf_;  // the prefix's last piece, then the name
  size_t stem_size_ = 0;
};

}  // namespace

std::unique_ptr<DirectorySearch> RealDisk::SearchDirectory(const std::string& prefix) {
  std::optional<std::string> native = Translate(prefix);
  // An unmapped drive ends the run at its first lookup, as FindFile does.
  if (!native || !FastPathOn("directory-search")) return DiskInterface::SearchDirectory(prefix);
  size_t slash = native->rfind('/');
  std::string dir = slash == std::string::npos ? "." : native->substr(0, slash == 0 ? 1 : slash);
  std::string stem = slash == std::string::npos ? *native : native->substr(slash + 1);
  int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // Resolved as the whole path would resolve it, component by component.
    ResolvedPath resolved = ResolveCase(dir);
    if (resolved.status == ResolvedPath::kFound)
      fd = ::open(resolved.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) return DiskInterface::SearchDirectory(prefix);
  return std::make_unique<OpenedDirectorySearch>(*this, prefix, fd, std::move(stem));
}

std::optional<FoundFile> RealDisk::FindFile(const std::string& path) {
  std::optional<std::string> native = Map(path, "find");
  struct stat st;
  // A name there as written needs no case resolution: that is the entry it
  // would give. Otherwise resolve, and test what it found.
  if (::stat(native->c_str(), &st) != 0) {
    ResolvedPath resolved = ResolveCase(*native);
    if (resolved.status != ResolvedPath::kFound) return std::nullopt;
    if (::stat(resolved.path.c_str(), &st) != 0) return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return FoundOf(st);
}

int RealDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  failure_->reset();
  std::optional<std::string> native = Map(path, Creates(mode) ? "create" : "open");
  bool writing = mode != OpenMode::kRead && mode != OpenMode::kReadOwn;
  int flags = OpenFlags(mode);

  // The common case, a name that is there as written, in one open. It is
  // the entry the case resolution would pick, and the checks that follow
  // give what the checks before an open would. Any failure takes the full
  // road below, which finds the same file or the same error.
  if (!Creates(mode)) {
    int fd = ::open(native->c_str(), flags, 0666);
    if (fd >= 0) return AdoptOpened(fd, flags, writing, path, *native, file);
    if (errno == ELOOP && RefusesLinks(mode)) return Failed(kAccessDenied, path, *native, ELOOP);
  }

  ResolvedPath resolved = ResolveCase(*native);
  if (resolved.status == ResolvedPath::kPathMissing) {
    return Failed(kPathNotFound, path, *native, Exists(resolved.path) ? ENOTDIR : ENOENT);
  }
  if (resolved.status == ResolvedPath::kFileMissing && !Creates(mode))
    return Failed(kFileNotFound, path, resolved.path, ENOENT);

  // An entry of the name in any case, a link that leads nowhere included.
  if (resolved.status == ResolvedPath::kFound && mode == OpenMode::kCreateNew)
    return Failed(kFileExists, path, resolved.path, EEXIST);
  if (resolved.status == ResolvedPath::kFound) {
    // Checked before opening so that a read-only file is never truncated,
    // and so the rule holds for root as well.
    struct stat st;
    if (RefusesLinks(mode) && ::lstat(resolved.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return Failed(kAccessDenied, path, resolved.path, ELOOP);
    if (::stat(resolved.path.c_str(), &st) != 0)
      return Failed(DosErrorFromErrno(errno, true), path, resolved.path, errno);
    if (S_ISDIR(st.st_mode)) return Failed(kAccessDenied, path, resolved.path, EISDIR);
    if (writing && IsReadOnly(st)) {
      *failure_ = DiskFailure{path, PathForMessages(resolved.path), RefusalOf(st, writing), 0};
      return kAccessDenied;
    }
  }

  int fd = ::open(resolved.path.c_str(), flags, 0666);
  if (fd < 0) {
    int error =
        errno == ELOOP && RefusesLinks(mode) ? kAccessDenied : DosErrorFromErrno(errno, true);
    return Failed(error, path, resolved.path, errno);
  }
  return AdoptOpened(fd, flags, writing, path, resolved.path, file);
}

int RealDisk::Remove(const std::string& path) {
  failure_->reset();
  std::string native = Map(path, "delete");
  ResolvedPath resolved = ResolveCase(native);
  if (resolved.status != ResolvedPath::kFound) return kDosOk;
  struct stat st;
  if (::lstat(resolved.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return Failed(kAccessDenied, path, resolved.path, EISDIR);
  if (::unlink(resolved.path.c_str()) != 0 && errno != ENOENT)
    return Failed(DosErrorFromErrno(errno, true), path, resolved.path, errno);
  return kDosOk;
}

std::optional<std::string> RealDisk::MappedPath(const std::string& path) {
  std::optional<std::string> native = Translate(path);
  if (!native) return std::nullopt;
  ResolvedPath resolved = ResolveCase(*native);
  return PathForMessages(resolved.status == ResolvedPath::kPathMissing ? *native : resolved.path);
}

std::optional<std::string> RealDisk::NativePath(const std::string& path) {
  std::string native = Map(path, "find");
  ResolvedPath resolved = ResolveCase(native);
  if (resolved.status != ResolvedPath::kFound) return std::nullopt;
  char* absolute = ::realpath(resolved.path.c_str(), nullptr);
  if (absolute == nullptr) return std::nullopt;
  std::string result(absolute);
  std::free(absolute);
  struct stat st;
  if (::stat(result.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return result;
}

namespace {

// Opens the directory of a translated DOS path for reading its entries; an
// empty path is the current directory.
int OpenDirectory(std::string native, DIR** stream) {
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  std::string dir = native.empty() ? std::string(".") : native;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    ResolvedPath resolved = ResolveCase(dir);
    if (resolved.status != ResolvedPath::kFound) return kPathNotFound;
    dir = resolved.path;
    if (::stat(dir.c_str(), &st) != 0) return kPathNotFound;
  }
  if (!S_ISDIR(st.st_mode)) return kPathNotFound;
  *stream = ::opendir(dir.c_str());
  if (*stream == nullptr) return DosErrorFromErrno(errno, false);
  return kDosOk;
}

bool IsDotName(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Calls visit(name, st) for each regular file (links followed) directly in
// the directory at `native`, in the order read; 3 when there is no such
// directory. The entry's type tells most entries apart (the fast path
// "entry-types"); only a link or an untyped entry needs a look at the file
// itself, unless `with_status` asks for every file's status. `st` is that
// status, or nullptr where none was taken.
template <typename Visit>
int ForEachRegularFile(const std::string& native, bool with_status, Visit&& visit) {
  DIR* stream = nullptr;
  int error = OpenDirectory(native, &stream);
  if (error != kDosOk) return error;
  // Closed however the visits end.
  std::unique_ptr<DIR, int (*)(DIR*)> closer(stream, ::closedir);
  bool type_suffices = !with_status && FastPathOn("entry-types");
  int dir_fd = ::dirfd(stream);
  struct stat st;
  while (struct dirent* item = ::readdir(stream)) {
    if (IsDotName(item->d_name)) continue;
    bool typed_regular = item->d_type == DT_REG;
    if (!typed_regular && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN) continue;
    if (!typed_regular || !type_suffices) {
      if (::fstatat(dir_fd, item->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      visit(item->d_name, &st);
    } else {
      visit(item->d_name, nullptr);
    }
  }
  return kDosOk;
}

}  // namespace

int RealDisk::ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  return ForEachRegularFile(Map(dir_path, "find"), true,
                            [&](const char* name, const struct stat* st) {
                              entries->push_back(DirectoryEntry{name, FoundOf(*st)});
                            });
}

int RealDisk::ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) {
  entries->clear();
  DIR* stream = nullptr;
  int error = OpenDirectory(Map(dir_path, "find"), &stream);
  if (error != kDosOk) return error;
  std::unique_ptr<DIR, int (*)(DIR*)> closer(stream, ::closedir);
  int dir_fd = ::dirfd(stream);
  struct stat st;
  while (struct dirent* item = ::readdir(stream)) {
    if (IsDotName(item->d_name)) continue;
    ListedEntry entry;
    entry.name = item->d_name;
    if (::fstatat(dir_fd, item->d_name, &st, 0) != 0) {
      entry.kind = ListedEntry::Kind::kUnreadable;
      entry.error = errno == ENOENT || errno == ELOOP   ? kFileNotFound
                    : errno == EACCES || errno == EPERM ? kAccessDenied
                                                        : kReadFault;
      entry.reason = std::strerror(errno);
    } else if (S_ISREG(st.st_mode)) {
      entry.kind = ListedEntry::Kind::kFile;
    } else if (S_ISDIR(st.st_mode)) {
      entry.kind = ListedEntry::Kind::kDirectory;
    } else {
      entry.kind = ListedEntry::Kind::kOther;
    }
    entries->push_back(std::move(entry));
  }
  return kDosOk;
}

int RealDisk::ListFileNames(const std::string& dir_path,
                            const std::function<void(std::string_view)>& visit) {
  return ForEachRegularFile(Map(dir_path, "find"), false,
                            [&](const char* name, const struct stat*) { visit(name); });
}

int RealDisk::SyncDirectory(const std::string& path) {
  std::string native = Map(path, "sync");
  // Only the directory is resolved: the file is often just deleted, and
  // seeking it in every case would read the whole directory.
  ResolvedPath resolved = ResolveCase(DirectoryOf(native));
  if (resolved.status != ResolvedPath::kFound) return kPathNotFound;
  const std::string& dir = resolved.path;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOTDIR) return kPathNotFound;
  if (fd < 0) return Failed(DosErrorFromErrno(errno, false), path, dir, errno);
  int error = kDosOk;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != EROFS) error = Failed(kWriteFault, path, dir, errno);
    break;
  }
  ::close(fd);
  return error;
}

int RealDisk::Rename(const std::string& from, const std::string& to) {
  failure_->reset();
  std::string from_native = Map(from, "rename");
  std::string to_native = Map(to, "rename");
  ResolvedPath source = ResolveCase(from_native);
  if (source.status == ResolvedPath::kPathMissing) return kPathNotFound;
  if (source.status == ResolvedPath::kFileMissing) return kFileNotFound;
  struct stat st;
  if (::lstat(source.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kAccessDenied;
  ResolvedPath target = ResolveCase(to_native);
  if (target.status == ResolvedPath::kPathMissing) return kPathNotFound;
  if (target.status == ResolvedPath::kFound && ::lstat(target.path.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode))
    return kAccessDenied;
  if (::rename(source.path.c_str(), target.path.c_str()) != 0)
    return Failed(DosErrorFromErrno(errno, true), from, source.path, errno);
  return kDosOk;
}

int RealDisk::RenameToFreeName(const std::string& from, const std::string& to) {
  // The fast path "rename-as-written": a move into a directory whose name
  // the caller knows to be free needs no search of that directory for it.
  if (!FastPathOn("rename-as-written")) return Rename(from, to);
  failure_->reset();
  std::string from_native = Map(from, "rename");
  std::string to_native = Map(to, "rename");
  struct stat st;
  if (::lstat(from_native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Rename(from, to);
  if (::renameat2(AT_FDCWD, from_native.c_str(), AT_FDCWD, to_native.c_str(), RENAME_NOREPLACE) ==
      0)
    return kDosOk;
  if (errno == EXDEV) return Failed(kNotSameDevice, from, from_native, errno);
  // A name there after all, a directory of another case, a file system
  // without the flag: the whole road.
  return Rename(from, to);
}

namespace {

// A translated path without the separators that end it ("/" stays).
std::string WithoutTrailingSlash(std::string native) {
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

EntryKind KindOfStat(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

// Makes the directory durable, as it is now.
int SyncOpenedDirectory(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    return errno == EINVAL || errno == EROFS ? 0 : errno;
  }
  return 0;
}

}  // namespace

EntryKind RealDisk::KindOf(const std::string& path) {
  std::string native = WithoutTrailingSlash(Map(path, "find"));
  struct stat st;
  if (::stat(native.c_str(), &st) == 0) return KindOfStat(st);
  ResolvedPath resolved = ResolveCase(native);
  if (resolved.status != ResolvedPath::kFound) return EntryKind::kNone;
  if (::stat(resolved.path.c_str(), &st) == 0) return KindOfStat(st);
  // There, but leading nowhere.
  return EntryKind::kOther;
}

EntryKind RealDisk::KindOfItself(const std::string& path) {
  std::string native = WithoutTrailingSlash(Map(path, "find"));
  struct stat st;
  if (::lstat(native.c_str(), &st) == 0) return KindOfStat(st);
  ResolvedPath resolved = ResolveCase(native);
  if (resolved.status != ResolvedPath::kFound) return EntryKind::kNone;
  if (::lstat(resolved.path.c_str(), &st) != 0) return EntryKind::kNone;
  return KindOfStat(st);
}

int RealDisk::MakeDirectory(const std::string& path, bool* made) {
  failure_->reset();
  *made = false;
  std::string native = WithoutTrailingSlash(Map(path, "create"));
  // Each round makes the first directory of the path that is missing.
  for (;;) {
    ResolvedPath resolved = ResolveCase(native);
    struct stat st;
    if (resolved.status == ResolvedPath::kFound) {
      if (::stat(resolved.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kDosOk;
      return Failed(kAccessDenied, path, resolved.path, EEXIST);
    }
    const std::string& next = resolved.path;
    // A piece of the path there but no directory.
    if (resolved.status == ResolvedPath::kPathMissing && ::lstat(next.c_str(), &st) == 0)
      return Failed(kPathNotFound, path, next, ENOTDIR);
    std::string parent = DirectoryOf(next);
    int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0) return Failed(DosErrorFromErrno(errno, false), path, parent, errno);
    std::string leaf = next.substr(next.rfind('/') + 1);
    // Made private, then given the parent's permissions whatever the umask.
    if (::mkdirat(parent_fd, leaf.c_str(), 0700) != 0) {
      int error = errno;
      ::close(parent_fd);
      if (error == EEXIST) continue;  // made meanwhile: looked at again
      return Failed(DosErrorFromErrno(error, true), path, next, error);
    }
    *made = true;
    int fd = ::openat(parent_fd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = 0;
    struct stat above;
    if (fd >= 0 && ::fstat(parent_fd, &above) == 0) {
      // The owner first: a change of owner may clear set-id bits.
      [[maybe_unused]] int ignored = ::fchown(fd, above.st_uid, above.st_gid);
      ::fchmod(fd, above.st_mode & 07777);
    }
    if (fd >= 0) {
      error = SyncOpenedDirectory(fd);
      ::close(fd);
    }
    if (error == 0) error = SyncOpenedDirectory(parent_fd);
    ::close(parent_fd);
    if (error != 0) return Failed(kWriteFault, path, next, error);
  }
}

}  // namespace qfx
