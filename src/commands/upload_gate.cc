/*
 * Judges one upload at a time by the checks its policy asks for, stopping at the first that does
 * not pass. The name index, the files held by size, the hash cache and the quarantine are each
 * built on first use and kept for the gate's life, so a run pays only for the checks it uses.
 * Recorded must follow each upload that becomes a record, or later uploads in the run are compared
 * with an outdated board.
 */
#include "commands/upload_gate.h"

#include <cstdio>

#include "archive/archive_kind.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/limited_program.h"

namespace qfx {

namespace {

// The most of the check command's output kept, for the reason it gives.
constexpr size_t kMostOutput = 4096;
constexpr size_t kMostReason = 200;

// The first line of a program's output with more than blanks, printable
// bytes only, cut short.
std::string FirstLine(const std::string& output) {
  // Control bytes are dropped without counting towards the limit, and a line left empty or blank
  // is passed over: "\r\n  \nBad file\r\n" gives "Bad file".
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line;
    for (size_t i = at; i < end && line.size() < kMostReason; ++i) {
      auto c = static_cast<unsigned char>(output[i]);
      if (c >= 0x20 && c != 0x7F) line.push_back(static_cast<char>(c));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.find_first_not_of(' ') != std::string::npos) return line;
    at = end + 1;
  }
  return "";
}

// What the check command made of an upload.
struct CheckOutcome {
  enum Kind { kClean, kRejected, kUnsure } kind = kClean;
  std::string why;
};

// Exit status 0 passes the upload and 1 rejects it. Any other ending, such as status 2 or a
// signal, says nothing about the file, so it counts as unsure and Judge keeps the upload without
// refusing it.
CheckOutcome RunCheckCommand(const UploadChecks& checks, const std::string& native_path) {
  std::vector<std::string> argv = checks.check_command;
  argv.push_back(native_path);
  ProgramLimits limits;
  limits.wall_seconds = checks.check_seconds;
  limits.cpu_seconds = checks.check_seconds;
  std::string output;
  ProgramOutcome run = RunLimitedProgram(argv, "", limits, [&output](const char* data, size_t n) {
    // Output past the limit is dropped, not treated as an error: with 4000 bytes held and 300
    // arriving, 96 are added.
    if (output.size() < kMostOutput) output.append(data, std::min(n, kMostOutput - output.size()));
    return true;
  });
  const std::string& program = checks.check_command[0];
  if (run.missing) return {CheckOutcome::kUnsure, "the check command " + program + " is not found"};
  // Told before the exit status and signal are looked at, so a command that ran out of time is
  // reported as such and not by how it ended.
  if (run.timed_out) {
    int seconds = checks.check_seconds;
    return {CheckOutcome::kUnsure, "the check command did not finish in " +
                                       std::to_string(seconds) +
                                       (seconds == 1 ? " second" : " seconds")};
  }
  if (!run.started) {
    return {CheckOutcome::kUnsure, "the check command " + program + " cannot be started"};
  }
  if (run.exited && run.exit_status == 0) return {};
  std::string said = FirstLine(output);
  std::string tail = said.empty() ? "" : ": " + said;
  if (run.exited && run.exit_status == 1) {
    return {CheckOutcome::kRejected, "rejected by the check command" + tail};
  }
  std::string how = run.exited ? "status " + std::to_string(run.exit_status)
                               : "signal " + std::to_string(run.signal);
  return {CheckOutcome::kUnsure, "the check command ended with " + how + tail};
}

std::string TimeText(const CivilTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.date.year, t.date.month,
                t.date.day, t.hour, t.minute, t.second);
  return text;
}

}  // namespace

// Names are compared by their NameKey, here and wherever the index is filled or asked. The index
// is built at the first call.
const std::string* UploadGate::OtherArea(const Area& area, std::string_view name) {
  if (!names_) names_.emplace(session_);
  return names_->OtherArea(NameKey(name), area.number);
}

// Only indexes already built are brought up to date. The name goes in even when no content check
// has run yet, because GatherHeldFiles later takes only files whose names the index holds.
void UploadGate::Recorded(const Area& area, std::string_view name, const std::string& path) {
  if (names_) names_->Add(NameKey(name), area.number, area.name);
  if (held_) {
    if (std::optional<FoundFile> found = session_.board.disk.FindFile(path)) {
      (*held_)[found->size].push_back({area.name, std::string(name), path});
    }
  }
}

// Needs the name index, to tell files with a record from those merely lying in a directory. An
// area whose directory cannot be listed adds nothing, and the others are still gathered.
void UploadGate::GatherHeldFiles() {
  held_.emplace();
  if (!names_) names_.emplace(session_);
  ForEachCatalogueArea(session_.board, [&](const Area& area) {
    std::vector<DirectoryEntry> files;
    if (session_.board.disk.ListDirectory(area.shown_path, &files) != kDosOk) return;
    for (const DirectoryEntry& file : files) {
      if (file.name.size() > FileEntry::kNameRoom) continue;
      // The record must be in the file's own area. Without this, uploads still waiting for a
      // record would count as held, and two waiting copies would each be a duplicate of the other.
      if (!names_->Holds(NameKey(file.name), area.number)) continue;
      (*held_)[file.found.size].push_back(
          {area.name, UpperCase(file.name), JoinDosPath(area.shown_path, file.name)});
    }
  });
}

// The size narrows the candidates before any hashing: an upload whose size no held file shares is
// answered without reading a byte. The pointer returned leads into held_, so use it before the
// next call to Recorded, which may move the entries.
const UploadGate::HeldFile* UploadGate::SameContent(const std::string& path) {
  if (!held_) GatherHeldFiles();
  std::optional<FoundFile> found = session_.board.disk.FindFile(path);
  if (!found) return nullptr;
  auto same_size = held_->find(found->size);
  if (same_size == held_->end()) return nullptr;
  // Only files of the upload's size are ever read, each once a run at most
  // when the cache knows it.
  if (!hashes_) {
    hashes_.emplace(session_.board.disk, session_.board.settings, !session_.run.dry_run,
                    session_.run.diagnostics);
  }
  std::optional<std::string> upload = session_.board.disk.NativePath(path);
  std::optional<Sha256::Digest> digest;
  for (const HeldFile& held : same_size->second) {
    // An upload that replaces its own record is no duplicate of itself.
    if (upload && session_.board.disk.NativePath(held.path) == upload) continue;
    // Hashed at the first real candidate and reused for the rest, so an upload that matches only
    // itself is not read.
    if (!digest) digest = hashes_->DigestOf(path);
    if (hashes_->DigestOf(held.path) == *digest) return &held;
  }
  return nullptr;
}

// Every way out is marked as refused, since a check did give its answer. If the move fails, the
// verdict falls back to keeping the upload, with both reasons in the text.
UploadVerdict UploadGate::Reject(const UploadPolicy& policy, const Area& area,
                                 const std::string& name, const std::string& path,
                                 const std::string& why) {
  if (!policy.checks.quarantine) return {UploadVerdict::kKeep, why, true};
  if (!quarantine_) quarantine_.emplace(session_, *policy.checks.quarantine);
  std::string reason =
      TimeText(session_.run.clock.Now()) + " area " + area.name + ", " + path + ": " + why;
  std::string trouble;
  std::optional<std::string> moved = quarantine_->Move(path, name, reason, &trouble);
  if (!moved)
    return {UploadVerdict::kKeep, why + "; not moved to the quarantine: " + trouble, true};
  return {UploadVerdict::kQuarantined, why + "; moved to " + *moved, true};
}

// The duplicate checks come first, and a duplicate is kept, not quarantined. Only a failed archive
// test or a rejection by the check command goes through Reject.
UploadVerdict UploadGate::Judge(const UploadPolicy& policy, const Area& area,
                                const std::string& name, const std::string& path) {
  const UploadChecks& checks = policy.checks;
  if (checks.skip_dupes != DupeCheck::kNone) {
    // Runs for both kinds of duplicate check, so kContent also catches a shared name, before any
    // file is hashed.
    if (const std::string* other = OtherArea(area, name)) {
      return {UploadVerdict::kKeep, "a duplicate of the record in area " + *other, true};
    }
  }
  if (checks.skip_dupes == DupeCheck::kContent) {
    if (const HeldFile* same = SameContent(path)) {
      return {UploadVerdict::kKeep,
              "the same content as " + same->area + ": " + same->name + " (SHA-256)", true};
    }
  }
  if (checks.test_archives) {
    ArchiveKind kind = RecogniseArchive(session_.board.disk, path, policy.recognition);
    ArchiveTest test = TestArchive(session_.board.disk, path, kind);
    // No result is not a failure: the upload stays with refused false, and the check command is
    // not run on it.
    if (test.outcome == ArchiveTest::kUntested) {
      return {UploadVerdict::kKeep, "the archive could not be tested: " + test.why, false};
    }
    if (test.outcome == ArchiveTest::kFailed) {
      return Reject(policy, area, name, path, "the archive fails its test: " + test.why);
    }
  }
  if (!checks.check_command.empty()) {
    std::optional<std::string> native = session_.board.disk.NativePath(path);
    if (!native) return {UploadVerdict::kKeep, "no Linux path to hand the check command", false};
    CheckOutcome check = RunCheckCommand(checks, *native);
    if (check.kind == CheckOutcome::kUnsure) return {UploadVerdict::kKeep, check.why, false};
    if (check.kind == CheckOutcome::kRejected) return Reject(policy, area, name, path, check.why);
  }
  return {};
}

}  // namespace qfx
