/*
 * Writes, reads and syncs Linux files through raw descriptors, and ends the run with a DOS number
 * when a step fails. An output goes through ReplacementFile: construct, Write as often as needed,
 * Commit once, then SyncDirectoryOf after the last file. The destructors close what is still open,
 * and a replacement left uncommitted is unlinked. Interrupted reads, writes and syncs are tried
 * again, and short writes are continued.
 */
#include "platform/output_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/dos_error.h"
#include "platform/run_error.h"

namespace qfx {

std::string WorkingDirectory() {
  char buffer[PATH_MAX];
  // getcwd fails when the directory was removed or its path outgrows the buffer; the fallback is
  // relative, so callers cannot count on a leading slash.
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

namespace {

// The caller passes err because building the message may itself change errno.
[[noreturn]] void FailWithReason(Diagnostics& diagnostics, int code, std::string_view operation,
                                 const std::string& path, int err) {
  diagnostics.Error(std::string(operation) + " " + path + ": " + std::strerror(err));
  Fail(code, operation, path);
}

// fdatasync (fsync when `whole`), again when a signal cut it short. A file
// system that cannot sync has nothing more to make durable.
bool SyncDescriptor(int fd, bool whole = false) {
  for (;;) {
    if ((whole ? ::fsync(fd) : ::fdatasync(fd)) == 0) return true;
    if (errno == EINTR) continue;
    // On false, errno still holds the reason, which the callers report.
    return errno == EINVAL || errno == EROFS;
  }
}

}  // namespace

void MakeDirectories(const std::string& path, Diagnostics& diagnostics) {
  if (path.empty()) return;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) FailWithReason(diagnostics, kPathNotFound, "mkdir", path, ENOTDIR);
    return;
  }
  // Parents come first by recursion: a/b/c makes a, then a/b, then a/b/c. The slash > 0 test ends
  // it at the root.
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    MakeDirectories(path.substr(0, slash), diagnostics);
  }
  // EEXIST is no failure: another process may have made the directory since the stat, and for "a/"
  // the recursion has already made "a".
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    int err = errno;
    FailWithReason(diagnostics, err == ENOENT || err == ENOTDIR ? kPathNotFound : kAccessDenied,
                   "mkdir", path, err);
  }
}

ExistingOutput ExamineOutput(const std::string& path, std::string_view header) {
  struct stat st;
  // lstat looks at a link itself, so a link to one of our files is still kOther.
  if (::lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? ExistingOutput::kNone : ExistingOutput::kOther;
  }
  if (!S_ISREG(st.st_mode)) return ExistingOutput::kOther;
  // The path may change between lstat and open: O_NOFOLLOW then refuses a link, and O_NONBLOCK
  // keeps a pipe from blocking the run.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return ExistingOutput::kOther;
  std::string start(header.size(), '\0');
  size_t got = 0;
  while (got < start.size()) {
    ssize_t n = ::read(fd, start.data() + got, start.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error leaves got short of the header, which makes the answer kOther.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got == header.size() && start == header ? ExistingOutput::kOurs : ExistingOutput::kOther;
}

ReplacementFile::ReplacementFile(std::string path, Diagnostics& diagnostics)
    : path_(std::move(path)), diagnostics_(diagnostics) {
  // The temporary file sits in the target's own directory, since rename cannot cross file systems:
  // out/a.html is written as out/.a.html.qfx- and eight hex digits.
  size_t slash = path_.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  std::random_device random;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    temp_path_ = dir + "." + base + ".qfx-" + suffix;
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Only a name already taken is worth another try; O_EXCL makes sure an existing file is never
    // opened.
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    int err = errno;
    temp_path_.clear();
    Failed(DosErrorFromErrno(err, true), "create", err);
  }
}

// Reports the final path, which the user knows, and not the temporary one.
void ReplacementFile::Failed(int code, std::string_view operation, int err) {
  FailWithReason(diagnostics_, code, operation, path_, err);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
}

void ReplacementFile::Write(std::string_view bytes) {
  const char* data = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    ssize_t done = ::write(fd_, data, n);
    if (done < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so it is reported as a full disk.
    if (done <= 0) Failed(kWriteFault, "write", done < 0 ? errno : ENOSPC);
    data += done;
    n -= static_cast<size_t>(done);
  }
}

// Offset 0 with length 0 covers the file to its end. This makes nothing durable, so Commit still
// syncs.
void ReplacementFile::StartWriteback() { ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }

void ReplacementFile::Commit() {
  // The bytes are durable before the name is theirs: a rename can reach
  // the disk before unsynced data, and the page would then hold zeros.
  if (!SyncDescriptor(fd_)) Failed(kWriteFault, "sync", errno);
  int closed = ::close(fd_);
  // Cleared before the check, so that the destructor does not close the same number again. On
  // Linux the descriptor is gone even when close reports EINTR.
  fd_ = -1;
  if (closed != 0 && errno != EINTR) Failed(kWriteFault, "write", errno);
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0) Failed(kAccessDenied, "rename", errno);
  // The temporary name no longer exists; after a failed rename it stays set, for the destructor to
  // unlink.
  temp_path_.clear();
}

size_t SpareOpenFiles() {
  struct rlimit limit;
  rlim_t files = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 64;
  // A limit of 1024 or more gives 256, a limit of 256 gives 64, and a limit of 40 would give 10
  // and is raised to 16.
  if (files == RLIM_INFINITY || files > 1024) files = 1024;
  return files / 4 < 16 ? 16 : static_cast<size_t>(files / 4);
}

void SyncDirectoryOf(const std::string& path, Diagnostics& diagnostics) {
  size_t slash = path.find_last_of('/');
  // "a" gives ".", "/a" gives "/" and "out/a" gives "out".
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) FailWithReason(diagnostics, kWriteFault, "sync", dir, errno);
  bool synced = SyncDescriptor(fd, /*whole=*/true);
  // Saved here because close may overwrite it.
  int err = errno;
  ::close(fd);
  if (!synced) FailWithReason(diagnostics, kWriteFault, "sync", dir, err);
}

InputFile::InputFile(std::string path, Diagnostics& diagnostics)
    : path_(std::move(path)), diagnostics_(diagnostics) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    int err = errno;
    size_t slash = path_.find_last_of('/');
    struct stat st;
    // The DOS number depends on whether the file or its directory is missing. A bare name counts
    // as having its directory; for "/x" the one checked is "/".
    bool dir_exists =
        slash == std::string::npos ||
        (::stat(path_.substr(0, slash == 0 ? 1 : slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    FailWithReason(diagnostics_, DosErrorFromErrno(err, dir_exists), "open", path_, err);
  }
  // A directory, a pipe or a device is no file to copy: it would fail
  // late, or never end.
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    FailWithReason(diagnostics_, kAccessDenied, "open", path_, err);
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

// May return fewer than n bytes before the end, so callers loop until 0.
size_t InputFile::Read(char* buffer, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) FailWithReason(diagnostics_, kReadFault, "read", path_, errno);
  }
}

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ScratchFile::Open() {
  const char* tmp = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored.
  dir_ = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  fd_ = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  // A file system without unnamed files: a named one, gone at once.
  std::string path = dir_ + "/qfx-scratch-XXXXXX";
  // mkostemp writes the chosen name over the X's in path, so the unlink below removes the right
  // file.
  fd_ = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd_ < 0) FailWithReason(diagnostics_, kWriteFault, "create", path, errno);
  ::unlink(path.c_str());
}

// Returns the offset to hand to Read later: 5 bytes and then 3 give 0 and then 5. Positioned reads
// and writes leave size_ as the only write position, so calls to Read may come between appends.
int64_t ScratchFile::Append(std::string_view bytes) {
  if (fd_ < 0) Open();
  int64_t start = size_;
  const char* data = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    ssize_t done = ::pwrite(fd_, data, n, size_);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      FailWithReason(diagnostics_, kWriteFault, "write", dir_ + " (scratch file)",
                     done < 0 ? errno : ENOSPC);
    }
    data += done;
    n -= static_cast<size_t>(done);
    size_ += done;
  }
  return start;
}

void ScratchFile::Read(int64_t offset, char* buffer, size_t n) {
  while (n > 0) {
    ssize_t got = ::pread(fd_, buffer, n, offset);
    if (got < 0 && errno == EINTR) continue;
    // Reaching the end before n bytes means the range was never written, which counts as a failed
    // read.
    if (got <= 0) {
      FailWithReason(diagnostics_, kReadFault, "read", dir_ + " (scratch file)",
                     got < 0 ? errno : EIO);
    }
    buffer += got;
    n -= static_cast<size_t>(got);
    offset += got;
  }
}

}  // namespace qfx
