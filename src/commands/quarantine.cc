#include "commands/quarantine.h"

#include <sys/stat.h>

#include <vector>

#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/output_files.h"
#include "platform/run_error.h"

namespace qfx {

namespace {

constexpr const char* kReasonSuffix = ".reason";
constexpr int kMostNames = 1000;
constexpr size_t kCopyChunk = 1 << 20;

}  // namespace

Quarantine::Quarantine(Session& session, const std::string& dir) : session_(session), given_(dir) {}

bool Quarantine::Ready(std::string* why) {
  if (!dir_.empty()) return true;
  std::optional<std::string> host = session_.board.disk.MappedPath(given_);
  if (!host) {
    *why = "the quarantine " + given_ + " is on no Linux path";
    return false;
  }
  struct stat st;
  missing_ = ::stat(host->c_str(), &st) != 0;
  // A dry run makes nothing; its moves are seen in memory only.
  if (!session_.run.dry_run) MakeDirectories(*host, session_.run.diagnostics);
  dir_ = *host;
  return true;
}

std::optional<std::string> Quarantine::Move(const std::string& path, const std::string& name,
                                            const std::string& reason, std::string* why) {
  if (!Ready(why)) return std::nullopt;
  // A dry run has nowhere to put it in a quarantine yet to be made.
  if (session_.run.dry_run && missing_) return dir_ + "/" + name;
  DiskInterface& disk = session_.board.disk;
  std::string target;
  for (int n = 0;; ++n) {
    if (n == kMostNames) {
      *why = "the quarantine holds " + std::to_string(kMostNames) + " uploads named " + name;
      return std::nullopt;
    }
    target = dir_ + "/" + name + (n == 0 ? "" : "." + std::to_string(n));
    if (!disk.FindFile(target) && !disk.FindFile(target + kReasonSuffix)) break;
  }
  // The reason first: an upload is never there without one.
  std::string reason_path = target + kReasonSuffix;
  CheckedFile note(disk, reason_path, OpenMode::kCreate);
  std::string line = reason + "\n";
  note.Write(0, line.data(), line.size());
  note.Sync();
  note.Close();

  // Another file system takes a copy, removed from the area once it is
  // durable.
  bool copied = disk.Rename(path, target) != kDosOk;
  if (copied) CopyIn(path, target);
  // Durable in the quarantine before it goes from the area.
  int error = disk.SyncDirectory(target);
  if (error != kDosOk) Fail(error, "sync", target);
  if (copied) {
    error = disk.Remove(path);
    if (error != kDosOk) Fail(error, "delete", path);
  }
  error = disk.SyncDirectory(path);
  if (error != kDosOk) Fail(error, "sync", path);
  return target;
}

void Quarantine::CopyIn(const std::string& path, const std::string& target) {
  CheckedFile from(session_.board.disk, path, OpenMode::kRead);
  CheckedFile to(session_.board.disk, target, OpenMode::kCreate);
  std::vector<char> buffer(kCopyChunk);
  int64_t at = 0;
  for (;;) {
    size_t got = from.ReadSome(at, buffer.data(), buffer.size());
    if (got == 0) break;
    to.Write(at, buffer.data(), got);
    at += static_cast<int64_t>(got);
  }
  to.Sync();
  to.Close();
  from.Close();
}

}  // namespace qfx
