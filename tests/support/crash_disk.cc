/*
 * Simulates a power cut on a real disk by recording, beside the calls it passes on, the state that
 * syncs have made durable. Before a create, remove or rename, Track notes which inode a path holds
 * and that inode's bytes. CrashFile::Sync then updates the bytes, and SyncDirectory updates which
 * inode a tracked path holds. Names and contents are joined only by inode number, so a file synced
 * under one name keeps its bytes when renamed. Change counts the changes and refuses them once the
 * power is off; PowerCut rebuilds the tracked paths from these records.
 */
#include "support/crash_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_error.h"

namespace qfx {

namespace {

std::string ReadWhole(int fd) {
  std::string bytes;
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    // pread leaves the descriptor's own position alone; NoteSynced reads through a descriptor that
    // the inner file still uses.
    ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  return bytes;
}

std::string DirOf(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? "." : host.substr(0, slash);
}

void WriteWhole(const std::string& host, const std::string& bytes) {
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  ::close(fd);
}

}  // namespace

// A file of a CrashDisk: its changes are counted there, and fail once the
// power is off.
class CrashFile : public File {
 public:
  CrashFile(CrashDisk& disk, std::string path, std::unique_ptr<File> inner)
      : disk_(disk), path_(std::move(path)), inner_(std::move(inner)) {}

  int Size(int64_t* size) override { return inner_->Size(size); }
  int Read(int64_t offset, void* buffer, size_t n, size_t* done) override {
    return inner_->Read(offset, buffer, n, done);
  }
  int Write(int64_t offset, const void* data, size_t n) override {
    if (!disk_.Change("write " + path_)) return kWriteFault;
    return inner_->Write(offset, data, n);
  }
  int Close() override { return inner_->Close(); }
  int Sync() override {
    if (!disk_.Change("sync " + path_)) return kWriteFault;
    int error = inner_->Sync();
    // Only a sync that succeeded makes bytes durable. The descriptor is passed, not the path, so
    // the right inode is found even after a rename.
    if (error == kDosOk) disk_.NoteSynced(inner_->Descriptor());
    return error;
  }
  int Truncate(int64_t length) override {
    if (!disk_.Change("truncate " + path_)) return kWriteFault;
    return inner_->Truncate(length);
  }
  int Lock(LockKind kind) override { return inner_->Lock(kind); }
  int LockRange(LockKind kind, int64_t start, int64_t length, bool wait) override {
    return inner_->LockRange(kind, start, length, wait);
  }
  std::optional<FileIdentity> Identity() override { return inner_->Identity(); }
  int Descriptor() override { return inner_->Descriptor(); }
  int AwaitNoWriters() override { return inner_->AwaitNoWriters(); }
  void TakeModeAndOwnerOf(File& original) override { inner_->TakeModeAndOwnerOf(original); }
  void TakeTimesOf(File& original) override { inner_->TakeTimesOf(original); }

 private:
  CrashDisk& disk_;
  std::string path_;
  std::unique_ptr<File> inner_;
};

CrashDisk::~CrashDisk() {
  for (int fd : held_) ::close(fd);
}

// Contents are keyed by inode number: if a new file got the number of an unlinked one, known_
// would already hold it and the old bytes would pass for the new file's. O_NONBLOCK keeps the open
// from waiting on a FIFO.
void CrashDisk::Hold(const std::string& host) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd >= 0) held_.push_back(fd);
}

// The change that reaches the limit still goes through: after CutAfter(3) the third call returns
// true and sets power_lost_, and the fourth returns false without being counted or logged.
bool CrashDisk::Change(const std::string& what) {
  if (power_lost_) return false;
  ++changes_;
  log_.push_back(what);
  if (cut_after_ >= 0 && changes_ >= cut_after_) power_lost_ = true;
  return true;
}

std::optional<std::string> CrashDisk::HostOf(const std::string& path) {
  std::optional<std::string> host = inner_.NativePath(path);
  if (host) host_of_[path] = *host;
  return host;
}

void CrashDisk::Track(const std::string& host) {
  // The first note stands until SyncDirectory updates it; a later look could take an entry that is
  // not yet durable for a durable one.
  if (durable_entry_.count(host)) return;
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) {
    durable_entry_[host] = std::nullopt;
    return;
  }
  durable_entry_[host] = st.st_ino;
  // An inode met again under a second path keeps its recorded bytes, since reading it now could
  // take unsynced writes for synced ones.
  if (known_.insert(st.st_ino).second) {
    synced_times_[st.st_ino] = st.st_mtim;
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    synced_bytes_[st.st_ino] = fd >= 0 ? ReadWhole(fd) : std::string();
    if (fd >= 0) ::close(fd);
  }
}

void CrashDisk::TrackNew(const std::string& host) {
  if (!durable_entry_.count(host)) durable_entry_[host] = std::nullopt;
}

void CrashDisk::NoteSynced(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return;
  known_.insert(st.st_ino);
  synced_bytes_[st.st_ino] = ReadWhole(fd);
  synced_times_[st.st_ino] = st.st_mtim;
}

std::optional<FoundFile> CrashDisk::FindFile(const std::string& path) {
  return inner_.FindFile(path);
}

int CrashDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  bool creates = mode == OpenMode::kCreate || mode == OpenMode::kCreateOrAppend;
  std::optional<std::string> before = HostOf(path);
  // Must come before the inner open: a creating open may empty the file, and its old bytes could
  // then no longer be recorded.
  if (before) Track(*before);
  if (creates && !Change("create " + path)) return kAccessDenied;
  std::unique_ptr<File> inner;
  int error = inner_.Open(path, mode, &inner);
  if (error != kDosOk) return error;
  // A path that named no file gets its host path only once the open has made one. Its entry counts
  // as absent until the directory is synced.
  if (!before) {
    if (std::optional<std::string> made = HostOf(path)) TrackNew(*made);
  }
  // A file emptied by its create is as durable as it was before: only its
  // sync makes the empty one so.
  *file = std::make_unique<CrashFile>(*this, path, std::move(inner));
  return kDosOk;
}

int CrashDisk::Remove(const std::string& path) {
  std::optional<std::string> host = HostOf(path);
  if (host) Track(*host);
  if (!Change("remove " + path)) return kAccessDenied;
  if (host) Hold(*host);
  return inner_.Remove(path);
}

std::optional<std::string> CrashDisk::NativePath(const std::string& path) {
  return inner_.NativePath(path);
}

int CrashDisk::ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) {
  return inner_.ListDirectory(dir_path, entries);
}

int CrashDisk::SyncDirectory(const std::string& path) {
  if (!Change("sync-dir " + path)) return kWriteFault;
  int error = inner_.SyncDirectory(path);
  if (error != kDosOk) return error;
  std::optional<std::string> host = HostOf(path);
  // A removed file no longer resolves, so the host path remembered from an earlier call tells
  // which directory was synced.
  if (!host) {
    auto known = host_of_.find(path);
    if (known == host_of_.end()) return kDosOk;
    host = known->second;
  }
  // Every entry of that directory is now as it is.
  std::string dir = DirOf(*host);
  for (auto& [entry, durable] : durable_entry_) {
    if (DirOf(entry) != dir) continue;
    struct stat st;
    if (::lstat(entry.c_str(), &st) != 0) {
      durable = std::nullopt;
    } else {
      durable = st.st_ino;
      // An inode first met here has a durable entry but no synced bytes, so it comes back empty
      // after a cut unless it is synced or written back.
      if (known_.insert(st.st_ino).second) synced_bytes_[st.st_ino] = std::string();
    }
  }
  return kDosOk;
}

// Say A is renamed over B, both durable, and the power goes before a directory sync: PowerCut
// writes A again with its synced bytes and B with its former ones.
int CrashDisk::Rename(const std::string& from, const std::string& to) {
  std::optional<std::string> source = HostOf(from);
  std::optional<std::string> target = HostOf(to);
  if (source) Track(*source);
  if (target) Track(*target);
  if (!Change("rename " + from)) return kAccessDenied;
  if (target) Hold(*target);
  int error = inner_.Rename(from, to);
  if (error != kDosOk) return error;
  if (!target) {
    if (std::optional<std::string> made = HostOf(to)) TrackNew(*made);
  }
  return kDosOk;
}

int CrashDisk::MakeDirectory(const std::string& path, bool* made) {
  *made = false;
  if (!Change("mkdir " + path)) return kWriteFault;
  return inner_.MakeDirectory(path, made);
}

void CrashDisk::PowerCut(const std::string& written_back) {
  // What each durable inode holds: as synced, or as written for the files
  // written back early.
  std::map<ino_t, std::string> contents = synced_bytes_;
  if (!written_back.empty()) {
    for (const auto& [host, durable] : durable_entry_) {
      if (!durable || host.find(written_back) == std::string::npos) continue;
      struct stat st;
      // The path must still hold its durable inode; after an unsynced rename over it, the bytes
      // read here would belong to another file.
      if (::lstat(host.c_str(), &st) != 0 || st.st_ino != *durable) continue;
      int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      contents[*durable] = ReadWhole(fd);
      ::close(fd);
    }
  }
  // Paths without a durable entry are deleted and the others written anew, which also brings back
  // files removed without a directory sync.
  for (const auto& [host, durable] : durable_entry_) {
    if (!durable) {
      ::unlink(host.c_str());
    } else {
      WriteWhole(host, contents[*durable]);
      auto when = synced_times_.find(*durable);
      if (when != synced_times_.end()) {
        struct timespec times[2] = {when->second, when->second};
        ::utimensat(AT_FDCWD, host.c_str(), times, 0);
      }
    }
  }
}

}  // namespace qfx
