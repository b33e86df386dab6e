#include "commands/bad_folder.h"

#include <cstring>
#include <vector>

#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file_move.h"
#include "platform/run_error.h"

namespace qfx {

namespace {

constexpr const char* kReasonSuffix = ".reason";
constexpr int kMostNames = 1000;

}  // namespace

void BadFolder::Ready() {
  if (ready_) return;
  bool made = false;
  int error = session_.disk.MakeDirectory(dir_, &made);
  if (error != kDosOk) Fail(error, "mkdir", dir_);
  ready_ = true;
}

bool BadFolder::SameBytes(const std::string& a, const std::string& b) {
  std::optional<FoundFile> first = session_.disk.FindFile(a);
  std::optional<FoundFile> second = session_.disk.FindFile(b);
  if (!first || !second || first->size != second->size) return false;
  CheckedFile one(session_.disk, a, OpenMode::kRead);
  CheckedFile other(session_.disk, b, OpenMode::kRead);
  constexpr size_t kPiece = 64 * 1024;
  std::vector<char> x(kPiece), y(kPiece);
  for (int64_t at = 0;;) {
    size_t got = one.ReadSome(at, x.data(), kPiece);
    size_t got_other = other.ReadSome(at, y.data(), kPiece);
    if (got != got_other || std::memcmp(x.data(), y.data(), got) != 0) return false;
    if (got == 0) return true;
    at += static_cast<int64_t>(got);
  }
}

std::string BadFolder::FreeName(const std::string& name, const std::string& moving,
                                bool with_reason) {
  DiskInterface& disk = session_.disk;
  for (int n = 0; n < kMostNames; ++n) {
    std::string candidate = n == 0 ? name : name + "." + std::to_string(n);
    std::string path = JoinDosPath(dir_, candidate);
    Occupant held = disk.OccupantOf(path);
    bool free = held == Occupant::kNothing || (held == Occupant::kFile && SameBytes(path, moving));
    if (free && with_reason) {
      Occupant reason = disk.OccupantOf(path + kReasonSuffix);
      free = reason == Occupant::kNothing || reason == Occupant::kFile;
    }
    if (free) return candidate;
  }
  FailBecause(kAccessDenied, "rename", moving,
              dir_ + " holds " + std::to_string(kMostNames) + " files named " + name);
}

void BadFolder::Move(const std::string& from, const std::string& to) {
  int error = MoveFile(session_.disk, from, to);
  if (error != kDosOk) Fail(error, "rename", from);
}

std::string BadFolder::Put(const std::string& inbound, const std::string& tic_name,
                           const std::string& file_name, const std::string& reason) {
  Ready();
  DiskInterface& disk = session_.disk;
  std::string tic_path = JoinDosPath(inbound, tic_name);
  std::string tic_target = FreeName(tic_name, tic_path, true);
  // The reason first: a TIC is never in BAD without one.
  CheckedFile note(disk, JoinDosPath(dir_, tic_target) + kReasonSuffix, OpenMode::kCreate);
  std::string line = reason + "\n";
  note.Write(0, line.data(), line.size());
  note.Sync();
  note.Close();
  if (!file_name.empty()) {
    std::string file_path = JoinDosPath(inbound, file_name);
    Move(file_path, JoinDosPath(dir_, FreeName(file_name, file_path, false)));
  }
  std::string target = JoinDosPath(dir_, tic_target);
  Move(tic_path, target);
  // Durable in BAD before their names go from the inbound.
  int error = disk.SyncDirectory(target);
  if (error != kDosOk) Fail(error, "sync", target);
  error = disk.SyncDirectory(tic_path);
  if (error != kDosOk) Fail(error, "sync", tic_path);
  return tic_target;
}

}  // namespace qfx
