/*
 * Moves a refused TIC, and its file if there is one, into one directory without overwriting
 * different contents there. Put works in a fixed order: the reason is written and synced, then the
 * file is moved, then the TIC. A run cut short therefore leaves a recognisable state, a reason
 * with no TIC beside it, which FindUnfinished searches for and FinishPut completes. FreeName and
 * FindUnfinished must form numbered names the same way, or an interrupted move would not be found
 * again.
 */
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
// Counts the plain name too, so the last one tried is `name`.999.
constexpr int kMostNames = 1000;
constexpr size_t kMostReasonBytes = 1024;

}  // namespace

// The directory is made at the first Put of the run; ready_ spares later ones the call.
void BadFolder::Ready() {
  if (ready_) return;
  bool made = false;
  int error = session_.board.disk.MakeDirectory(dir_, &made);
  if (error != kDosOk) Fail(error, "mkdir", dir_);
  ready_ = true;
}

// Unequal sizes settle it without reading. Otherwise both files are read in step until both reads
// return nothing: 100000 equal bytes take reads of 65536, 34464 and 0, and the last one gives
// true.
bool BadFolder::SameBytes(const std::string& a, const std::string& b) {
  std::optional<FoundFile> first = session_.board.disk.FindFile(a);
  std::optional<FoundFile> second = session_.board.disk.FindFile(b);
  if (!first || !second || first->size != second->size) return false;
  CheckedFile one(session_.board.disk, a, OpenMode::kRead);
  CheckedFile other(session_.board.disk, b, OpenMode::kRead);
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
  DiskInterface& disk = session_.board.disk;
  for (int n = 0; n < kMostNames; ++n) {
    std::string candidate = n == 0 ? name : name + "." + std::to_string(n);
    std::string path = JoinDosPath(dir_, candidate);
    EntryKind held = disk.KindOfItself(path);
    // A file with the same bytes counts as free, so a move repeated after an interruption lands on
    // its own earlier copy instead of taking the next number. A directory of that name is passed
    // over.
    bool free = held == EntryKind::kNone || (held == EntryKind::kFile && SameBytes(path, moving));
    if (free && with_reason) {
      EntryKind reason = disk.KindOfItself(path + kReasonSuffix);
      // A reason file already there does not block the name, since Put writes the reason itself; a
      // directory in its place does.
      free = reason == EntryKind::kNone || reason == EntryKind::kFile;
    }
    if (free) return candidate;
  }
  FailBecause(kAccessDenied, "rename", moving,
              dir_ + " holds " + std::to_string(kMostNames) + " files named " + name);
}

void BadFolder::Move(const std::string& from, const std::string& to) {
  int error = MoveFile(session_.board.disk, from, to);
  if (error != kDosOk) Fail(error, "rename", from);
}

std::string BadFolder::Put(const std::string& inbound, const std::string& tic_name,
                           const std::string& file_name, const std::string& reason) {
  Ready();
  DiskInterface& disk = session_.board.disk;
  std::string tic_path = JoinDosPath(inbound, tic_name);
  // Chosen before anything is written, because the reason file takes its name from it: if A.TIC is
  // held by other bytes, the TIC becomes A.TIC.1 and its reason A.TIC.1.reason.
  std::string tic_target = FreeName(tic_name, tic_path, true);
  // The reason first: a TIC is never in BAD without one.
  CheckedFile note(disk, JoinDosPath(dir_, tic_target) + kReasonSuffix, OpenMode::kCreate);
  std::string line = reason + "\n";
  note.Write(0, line.data(), line.size());
  note.Sync();
  note.Close();
  // The file goes before the TIC. While the TIC is still in the inbound, the next toss can find it
  // there and finish the work; the file's name is numbered independently of the TIC's.
  if (!file_name.empty()) {
    std::string file_path = JoinDosPath(inbound, file_name);
    Move(file_path, JoinDosPath(dir_, FreeName(file_name, file_path, false)));
  }
  MoveDurably(tic_path, JoinDosPath(dir_, tic_target));
  return tic_target;
}

void BadFolder::MoveDurably(const std::string& from, const std::string& to) {
  Move(from, to);
  // Durable in BAD before its name goes from the inbound.
  int error = session_.board.disk.SyncDirectory(to);
  if (error != kDosOk) Fail(error, "sync", to);
  // Last, so that the TIC's disappearance from the inbound becomes durable only after its arrival
  // in BAD has.
  error = session_.board.disk.SyncDirectory(from);
  if (error != kDosOk) Fail(error, "sync", from);
}

std::optional<BadFolder::Unfinished> BadFolder::FindUnfinished(const std::string& tic_name,
                                                               const std::string& file_name) {
  DiskInterface& disk = session_.board.disk;
  // Without the directory nothing can be unfinished, and a mere search does not create it.
  if (disk.KindOfItself(dir_) == EntryKind::kNone) return std::nullopt;
  // Names are taken in order, so the search ends at the first unused one.
  auto name = [](const std::string& base, int n) {
    return n == 0 ? base : base + "." + std::to_string(n);
  };
  std::optional<std::string> tic_target;
  for (int n = 0; n < kMostNames && !tic_target; ++n) {
    std::string path = JoinDosPath(dir_, name(tic_name, n));
    EntryKind tic = disk.KindOfItself(path);
    EntryKind reason = disk.KindOfItself(path + kReasonSuffix);
    if (tic == EntryKind::kNone && reason == EntryKind::kNone) return std::nullopt;
    // A name with its TIC in place is a finished refusal and is passed over. With A.TIC,
    // A.TIC.reason and A.TIC.1.reason present, the result is A.TIC.1.
    if (tic == EntryKind::kNone && reason == EntryKind::kFile) tic_target = name(tic_name, n);
  }
  if (!tic_target) return std::nullopt;
  for (int n = 0; n < kMostNames; ++n) {
    std::string path = JoinDosPath(dir_, name(file_name, n));
    EntryKind file = disk.KindOfItself(path);
    if (file == EntryKind::kNone) return std::nullopt;
    if (file != EntryKind::kFile) continue;
    CheckedFile note(disk, JoinDosPath(dir_, *tic_target) + kReasonSuffix, OpenMode::kRead);
    std::string reason(kMostReasonBytes, '\0');
    // Shrinks the buffer to what was read; a reason beyond kMostReasonBytes comes back cut. The
    // line end Put added is then stripped.
    reason.resize(note.ReadSome(0, reason.data(), reason.size()));
    note.Close();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    return Unfinished{*tic_target, reason};
  }
  return std::nullopt;
}

// Takes the name already chosen instead of asking FreeName, so that the TIC joins the reason
// written for it.
void BadFolder::FinishPut(const std::string& inbound, const std::string& tic_name,
                          const Unfinished& unfinished) {
  MoveDurably(JoinDosPath(inbound, tic_name), JoinDosPath(dir_, unfinished.tic_target));
}

}  // namespace qfx
