#include "commands/quarantine.h"

#include <sys/stat.h>

#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/file_move.h"
#include "platform/output_files.h"
#include "platform/run_error.h"

namespace qfx {

namespace {

constexpr const char* kReasonSuffix = ".reason";
constexpr int kMostNames = 1000;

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
  int error = MoveFile(disk, path, target);
  if (error != kDosOk) Fail(error, "rename", path);
  // Durable in the quarantine before it goes from the area.
  error = disk.SyncDirectory(target);
  if (error != kDosOk) Fail(error, "sync", target);
  error = disk.SyncDirectory(path);
  if (error != kDosOk) Fail(error, "sync", path);
  return target;
}

}  // namespace qfx
