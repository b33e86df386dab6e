/*
 * Counts and logs disk operations, and makes a planned one fail in a way that suits its kind.
 * Calls on the disk and on the files it opened meet in Record, which appends to one shared log and
 * returns either nothing, so the call goes on to the inner object, or a Fault that the caller
 * turns into its own failure result. The log's length is the operation number, so ordinals run
 * across the disk and its files together. FailAt, FailNth and StopAt must be called before the
 * operation they are meant to hit.
 */
#include "support/faulty_disk.h"

#include <cstring>
#include <stdexcept>

#include "platform/dos_error.h"

namespace qfx {

namespace {

constexpr int kPoison = 0xA5;

int ErrorOr(int error, int fallback) { return error != 0 ? error : fallback; }

}  // namespace

const char* DiskOpName(DiskOp op) {
  switch (op) {
    case DiskOp::kFind: return "find";
    case DiskOp::kOpen: return "open";
    case DiskOp::kSize: return "size";
    case DiskOp::kRead: return "read";
    case DiskOp::kWrite: return "write";
    case DiskOp::kClose: return "close";
    case DiskOp::kRemove: return "remove";
    case DiskOp::kNativePath: return "native-path";
    case DiskOp::kList: return "list";
    case DiskOp::kSync: return "sync";
    case DiskOp::kRename: return "rename";
    case DiskOp::kSyncDir: return "sync-dir";
    case DiskOp::kTruncate: return "truncate";
  }
  return "?";
}

// The first entry matters: Record uses it when no fault was given and for operations after a stop,
// so it must leave the disk unchanged. Each operation needs at least one entry, because Record
// calls front() on the result without checking.
std::vector<Fault> FaultsFor(DiskOp op) {
  switch (op) {
    case DiskOp::kFind:
    case DiskOp::kNativePath: return {Fault::Of(FaultKind::kNotFound)};
    case DiskOp::kOpen:
      return {Fault::Open(kAccessDenied), Fault::Open(kFileNotFound), Fault::Open(kPathNotFound),
              Fault::Open(kTooManyOpenFiles)};
    case DiskOp::kSize: return {Fault::Of(FaultKind::kSizeError)};
    case DiskOp::kRead:
      return {Fault::Of(FaultKind::kReadError), Fault::Of(FaultKind::kShortRead),
              Fault::Of(FaultKind::kSeekError)};
    case DiskOp::kWrite:
      return {Fault::Of(FaultKind::kWriteError), Fault::Of(FaultKind::kShortWrite),
              Fault::Of(FaultKind::kSeekError)};
    case DiskOp::kClose: return {Fault::Of(FaultKind::kCloseError)};
    case DiskOp::kRemove: return {Fault::Of(FaultKind::kRemoveError)};
    case DiskOp::kList: return {Fault::Open(kPathNotFound), Fault::Open(kAccessDenied)};
    case DiskOp::kSync:
    case DiskOp::kSyncDir: return {Fault::Of(FaultKind::kSyncError)};
    case DiskOp::kRename: return {Fault::Of(FaultKind::kRenameError)};
    case DiskOp::kTruncate: return {Fault::Of(FaultKind::kWriteError)};
  }
  return {};
}

bool FaultFits(DiskOp op, const Fault& fault) {
  // Only the kind is compared, so error and bytes stay free: Fault::Open(kTooManyOpenFiles) fits a
  // listing although the entry for kList does not name that code.
  for (const Fault& candidate : FaultsFor(op)) {
    if (candidate.kind == fault.kind) return true;
  }
  return false;
}

std::string Describe(const DiskEvent& event) {
  std::string text = DiskOpName(event.op);
  text += ' ';
  text += event.path;
  if (event.faulted) text += " (failed)";
  return text;
}

// A file of a FaultyDisk: every call is counted there before it goes on.
class FaultyFile : public File {
 public:
  FaultyFile(FaultyDisk& disk, std::string path, std::unique_ptr<File> inner)
      : disk_(disk), path_(std::move(path)), inner_(std::move(inner)) {}

  int Size(int64_t* size) override {
    if (disk_.Record(DiskOp::kSize, path_)) return kReadFault;
    return inner_->Size(size);
  }

  int Read(int64_t offset, void* buffer, size_t n, size_t* done) override {
    std::optional<Fault> fault = disk_.Record(DiskOp::kRead, path_, offset);
    *done = 0;
    if (!fault) return inner_->Read(offset, buffer, n, done);
    switch (fault->kind) {
      case FaultKind::kReadError:
        // Whatever a failed transfer leaves in the buffer is no data.
        std::memset(buffer, kPoison, n);
        return kReadFault;
      case FaultKind::kShortRead: {
        size_t got = 0;
        int error = inner_->Read(offset, buffer, n, &got);
        if (error != kDosOk) return error;
        // The default is half of what the inner read gave: 100 bytes asked and 40 got reports 20.
        // A chosen count is cut to what was got, then to n - 1, so a full read of 100 with bytes
        // set to 200 reports 99 and is still short.
        size_t keep = fault->bytes.value_or(got / 2);
        *done = keep < got ? keep : got;
        if (*done >= n && n > 0) *done = n - 1;
        // Bytes past those reported were never delivered.
        std::memset(static_cast<char*>(buffer) + *done, kPoison, n - *done);
        return kDosOk;
      }
      default:  // kSeekError
        return kReadFault;
    }
  }

  int Write(int64_t offset, const void* data, size_t n) override {
    std::optional<Fault> fault = disk_.Record(DiskOp::kWrite, path_, offset);
    if (!fault) return inner_->Write(offset, data, n);
    if (fault->kind == FaultKind::kShortWrite) {
      // A count that covers all the data is cut to n - 1: with n = 10, bytes = 10 stores 9 and the
      // default stores 5. With n = 1 nothing is stored and the inner file is not called.
      size_t part = fault->bytes.value_or(n / 2);
      if (part >= n && n > 0) part = n - 1;
      if (part > 0) inner_->Write(offset, data, part);
    }
    return kWriteFault;
  }

  int Sync() override {
    if (disk_.Record(DiskOp::kSync, path_)) return kWriteFault;
    return inner_->Sync();
  }

  int Close() override {
    std::optional<Fault> fault = disk_.Record(DiskOp::kClose, path_);
    // The inner file is closed even when a fault is planned or the disk has stopped, so it is not
    // left open; the planned error then replaces the inner result.
    int error = inner_->Close();
    if (fault) return ErrorOr(fault->error, kAccessDenied);
    return error;
  }

  int Truncate(int64_t length) override {
    if (disk_.Record(DiskOp::kTruncate, path_, length)) return kWriteFault;
    return inner_->Truncate(length);
  }

  // Passed on uncounted, so sweeps keep their ordinals.
  int Lock(LockKind kind) override { return inner_->Lock(kind); }
  int LockRange(LockKind kind, int64_t start, int64_t length, bool wait) override {
    return inner_->LockRange(kind, start, length, wait);
  }
  std::optional<FileIdentity> Identity() override { return inner_->Identity(); }
  int Descriptor() override { return inner_->Descriptor(); }
  bool StillNamed() override { return inner_->StillNamed(); }
  int AwaitNoWriters() override { return inner_->AwaitNoWriters(); }
  void TakeModeAndOwnerOf(File& original) override { inner_->TakeModeAndOwnerOf(original); }
  void TakeTimesOf(File& original) override { inner_->TakeTimesOf(original); }

 private:
  FaultyDisk& disk_;
  std::string path_;
  std::unique_ptr<File> inner_;
};

void FaultyDisk::FailAt(int64_t ordinal, std::optional<Fault> fault) {
  if (ordinal < 1) throw std::logic_error("FaultyDisk: ordinals count from 1");
  // An ordinal above 0 makes Record ignore the kind, path and nth given here. It counts from the
  // start of the log, so a number already passed does not fire. The operation is not known yet, so
  // Record checks later whether the fault fits.
  plan_ = Plan{ordinal, DiskOp::kOpen, "", 0, fault};
  fired_ = false;
}

void FaultyDisk::FailNth(DiskOp op, std::string_view path_part, int nth,
                         std::optional<Fault> fault) {
  if (nth < 1) throw std::logic_error("FaultyDisk: nth counts from 1");
  if (fault && !FaultFits(op, *fault))
    throw std::logic_error(std::string("FaultyDisk: fault does not fit ") + DiskOpName(op));
  plan_ = Plan{0, op, std::string(path_part), nth, fault};
  // Matching starts afresh from this call, unlike FailAt's numbering: after three logged writes,
  // nth 1 picks the fourth.
  seen_of_kind_ = 0;
  fired_ = false;
}

int FaultyDisk::CountOf(DiskOp op, std::string_view path_part) const {
  int n = 0;
  for (const DiskEvent& event : log_) {
    if (event.op == op && event.path.find(path_part) != std::string::npos) ++n;
  }
  return n;
}

std::vector<std::string> FaultyDisk::DiskCalls() const {
  std::vector<std::string> calls;
  for (const DiskEvent& event : log_) {
    switch (event.op) {
      case DiskOp::kFind:
      case DiskOp::kOpen:
      case DiskOp::kRemove:
      case DiskOp::kNativePath:
      case DiskOp::kList: calls.push_back(Describe(event)); break;
      default: break;
    }
  }
  return calls;
}

// Offsets of failed writes are included, whether or not bytes were stored, in the order of the log
// rather than sorted.
std::vector<int64_t> FaultyDisk::WriteOffsetsIn(std::string_view path_part) const {
  std::vector<int64_t> offsets;
  for (const DiskEvent& event : log_) {
    if (event.op == DiskOp::kWrite && event.path.find(path_part) != std::string::npos)
      offsets.push_back(event.offset);
  }
  return offsets;
}

std::string FaultyDisk::LogText() const {
  std::string text;
  for (size_t i = 0; i < log_.size(); ++i) {
    text += std::to_string(i + 1);
    text += ' ';
    text += Describe(log_[i]);
    text += '\n';
  }
  return text;
}

void FaultyDisk::StopAt(int64_t ordinal) {
  if (ordinal < 1) throw std::logic_error("FaultyDisk: ordinals count from 1");
  stop_at_ = ordinal;
}

std::optional<Fault> FaultyDisk::Record(DiskOp op, const std::string& path, int64_t offset) {
  // The event goes in before anything is decided, so count() already includes this operation when
  // it is compared below: with StopAt(3) the first two pass and the third finds stopped() true. A
  // stop is tested before the plan and overrides it.
  log_.push_back(DiskEvent{op, path, offset, false});
  if (stopped()) {
    // The first fault of each kind changes nothing on the disk.
    log_.back().faulted = true;
    return FaultsFor(op).front();
  }
  // A plan is spent after one injection; later operations pass through until a new plan is set.
  if (!plan_ || fired_) return std::nullopt;
  bool hit;
  if (plan_->ordinal > 0) {
    hit = count() == plan_->ordinal;
  } else {
    // The order of the tests matters: seen_of_kind_ goes up only when kind and path both match.
    // With nth 2 and path part A, the writes A, B, A fail at the third.
    hit = op == plan_->op && path.find(plan_->path_part) != std::string::npos &&
          ++seen_of_kind_ == plan_->nth;
  }
  if (!hit) return std::nullopt;
  Fault fault = plan_->fault.value_or(FaultsFor(op).front());
  // Only a fault given to FailAt can be refused here, since FailNth checks its own on entry. The
  // exception leaves fired_ false and the event logged as not failed.
  if (!FaultFits(op, fault)) {
    throw std::logic_error("FaultyDisk: the planned fault does not fit operation " +
                           std::to_string(count()) + ", " + Describe(log_.back()));
  }
  fired_ = true;
  log_.back().faulted = true;
  return fault;
}

std::optional<FoundFile> FaultyDisk::FindFile(const std::string& path) {
  if (Record(DiskOp::kFind, path)) return std::nullopt;
  return inner_.FindFile(path);
}

int FaultyDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  // A planned failure does not reach the inner disk, so a mode that creates files creates none,
  // and *file is left untouched.
  if (std::optional<Fault> fault = Record(DiskOp::kOpen, path))
    return ErrorOr(fault->error, kAccessDenied);
  std::unique_ptr<File> inner;
  int error = inner_.Open(path, mode, &inner);
  if (error != kDosOk) return error;
  *file = std::make_unique<FaultyFile>(*this, path, std::move(inner));
  return kDosOk;
}

int FaultyDisk::Remove(const std::string& path) {
  if (Record(DiskOp::kRemove, path)) return kAccessDenied;
  return inner_.Remove(path);
}

std::optional<std::string> FaultyDisk::NativePath(const std::string& path) {
  if (Record(DiskOp::kNativePath, path)) return std::nullopt;
  return inner_.NativePath(path);
}

int FaultyDisk::ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) {
  if (std::optional<Fault> fault = Record(DiskOp::kList, dir_path)) {
    // Emptied so that entries left from an earlier call cannot pass for a result of this one.
    entries->clear();
    return ErrorOr(fault->error, kPathNotFound);
  }
  return inner_.ListDirectory(dir_path, entries);
}

int FaultyDisk::ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) {
  // Shares kList with ListDirectory, so a FailNth on listings counts both calls together.
  if (std::optional<Fault> fault = Record(DiskOp::kList, dir_path)) {
    entries->clear();
    return ErrorOr(fault->error, kPathNotFound);
  }
  return inner_.ListEntries(dir_path, entries);
}

int FaultyDisk::Rename(const std::string& from, const std::string& to) {
  if (Record(DiskOp::kRename, from)) return kAccessDenied;
  return inner_.Rename(from, to);
}

int FaultyDisk::SyncDirectory(const std::string& dir_path) {
  if (Record(DiskOp::kSyncDir, dir_path)) return kWriteFault;
  return inner_.SyncDirectory(dir_path);
}

}  // namespace qfx
