/*
 * Wraps the disk calls so that a DOS error ends the run, except in TryWrite, which reports it as
 * false. The constructor opens the file and Close gives the handle up, after which no file
 * operation but another Close may follow. Lock may swap the handle for a newly opened one, so it
 * belongs before any read whose result must hold under the lock.
 */
#include "platform/checked_file.h"

#include "platform/dos_error.h"
#include "platform/run_error.h"

namespace qfx {

CheckedFile::CheckedFile(DiskInterface& disk, std::string path, OpenMode mode)
    : disk_(&disk), mode_(mode), path_(std::move(path)) {
  int error = disk.Open(path_, mode, &file_);
  if (error != kDosOk) Fail(error, mode == OpenMode::kCreate ? "create" : "open", path_);
}

int64_t CheckedFile::Size() {
  int64_t size = 0;
  int error = file_->Size(&size);
  if (error != kDosOk) Fail(error, "size", path_);
  return size;
}

void CheckedFile::ReadExact(int64_t offset, void* buffer, size_t n) {
  if (offset < 0) Fail(kReadFault, "seek", path_);
  size_t done = 0;
  int error = file_->Read(offset, buffer, n, &done);
  if (error != kDosOk) Fail(error, "read", path_);
  // A short read need not come with a DOS error, so the count is compared: 90 bytes of 128 end the
  // run.
  if (done != n) Fail(kReadFault, "read", path_);
}

size_t CheckedFile::ReadSome(int64_t offset, void* buffer, size_t n) {
  if (offset < 0) Fail(kReadFault, "seek", path_);
  size_t done = 0;
  int error = file_->Read(offset, buffer, n, &done);
  if (error != kDosOk) Fail(error, "read", path_);
  return done;
}

void CheckedFile::Write(int64_t offset, const void* data, size_t n) {
  if (offset < 0) Fail(kWriteFault, "seek", path_);
  int error = file_->Write(offset, data, n);
  if (error != kDosOk) Fail(error, "write", path_);
}

bool CheckedFile::TryWrite(int64_t offset, const void* data, size_t n) {
  return offset >= 0 && file_->Write(offset, data, n) == kDosOk;
}

void CheckedFile::Sync() {
  int error = file_->Sync();
  if (error != kDosOk) Fail(error, "sync", path_);
}

void CheckedFile::Lock(LockKind kind) {
  for (int attempt = 0;; ++attempt) {
    int error = file_->Lock(kind);
    if (error != kDosOk) {
      throw RunError(error, "lock", path_)
          .WithDetail(path_ +
                      " stayed locked by another program (another qfx run?) for the whole wait;"
                      " QFX_LOCK_TIMEOUT sets the wait in seconds (default 60)");
    }
    // kNone skips the name check; otherwise the loop ends once the locked file still bears its
    // name, or at the ninth lock.
    if (kind == LockKind::kNone || attempt == 8 || file_->StillNamed()) return;
    // Another file took this one's name while we waited: that one counts.
    file_->Close();
    // A reference taken earlier from file() dangles from here on.
    file_.reset();
    error = disk_->Open(path_, mode_, &file_);
    if (error != kDosOk) Fail(error, "open", path_);
  }
}

void CheckedFile::Close() {
  if (!file_) return;
  int error = file_->Close();
  // Dropped before the error is tested, so a later Close does nothing even after a failed one.
  file_.reset();
  if (error != kDosOk) Fail(error, "close", path_);
}

}  // namespace qfx
