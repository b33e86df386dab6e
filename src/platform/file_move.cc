#include "platform/file_move.h"

#include <vector>

#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/interrupt.h"
#include "platform/run_error.h"

namespace qfx {

namespace {

constexpr size_t kCopyPiece = 1 << 20;

// Copies `from` to `into`, synced, with the date of `from`.
void CopySynced(DiskInterface& disk, const std::string& from, const std::string& into) {
  CheckedFile source(disk, from, OpenMode::kRead);
  CheckedFile copy(disk, into, OpenMode::kCreate);
  std::vector<char> buffer(kCopyPiece);
  int64_t at = 0;
  for (;;) {
    size_t got = source.ReadSome(at, buffer.data(), buffer.size());
    if (got == 0) break;
    copy.Write(at, buffer.data(), got);
    at += static_cast<int64_t>(got);
    CheckInterrupt();
  }
  copy.file().TakeTimesOf(source.file());
  copy.Sync();
  copy.Close();
  source.Close();
}

}  // namespace

std::string MoveCopyName(const std::string& to) { return to + ".qfx-copy"; }

int MoveFile(DiskInterface& disk, const std::string& from, const std::string& to, bool to_free) {
  int error = to_free ? disk.RenameToFreeName(from, to) : disk.Rename(from, to);
  if (error != kNotSameDevice) return error;
  std::string copy = MoveCopyName(to);
  try {
    CopySynced(disk, from, copy);
  } catch (...) {
    // Nothing half copied stays behind where it can be.
    disk.Remove(copy);
    throw;
  }
  error = disk.Rename(copy, to);
  if (error != kDosOk) Fail(error, "rename", copy);
  // Durable at its new name before the old one goes.
  error = disk.SyncDirectory(to);
  if (error != kDosOk) Fail(error, "sync", to);
  error = disk.Remove(from);
  if (error != kDosOk) Fail(error, "delete", from);
  return kDosOk;
}

}  // namespace qfx
