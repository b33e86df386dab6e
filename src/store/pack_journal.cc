#include "store/pack_journal.h"

#include <cstdlib>

#include "platform/checked_file.h"
#include "platform/checksum.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "platform/sha256.h"
#include "store/text.h"

namespace qfx {

namespace {

constexpr std::string_view kMagic = "QFX-PACK 1\n";
constexpr std::string_view kNewSuffix = ".QFX-NEW";

// The directory part of a DOS path, for syncing it: up to the last "\" or
// "/" (or a drive's ":"), "" for the current directory.
std::string DirectoryOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void AppendField(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
  out += '\n';
}

// Reads "N:TEXT\n" at `at`; false when malformed.
bool ReadField(const std::string& bytes, size_t* at, std::string* text) {
  size_t colon = bytes.find(':', *at);
  if (colon == std::string::npos || colon == *at || colon - *at > 9) return false;
  size_t n = 0;
  for (size_t i = *at; i < colon; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return false;
    n = n * 10 + static_cast<size_t>(bytes[i] - '0');
  }
  size_t start = colon + 1;
  if (start + n >= bytes.size() || bytes[start + n] != '\n') return false;
  *text = bytes.substr(start, n);
  *at = start + n + 1;
  return true;
}

}  // namespace

void SyncDirectoriesOf(DiskInterface& disk, const std::vector<std::string>& paths) {
  std::vector<std::string> dirs;
  for (const std::string& path : paths) {
    std::string dir = DirectoryOf(path);
    bool seen = false;
    for (const std::string& d : dirs) seen = seen || d == dir;
    if (seen) continue;
    dirs.push_back(dir);
    int error = disk.SyncDirectory(path);
    if (error != kDosOk) Fail(error, "sync", dir.empty() ? std::string(".") : dir);
  }
}

namespace {

void SyncDirectoryOf(DiskInterface& disk, const std::string& path) {
  SyncDirectoriesOf(disk, {path});
}

// Whether the file at `path` is there with exactly this size and content.
bool IsWhole(DiskInterface& disk, const std::string& path, int64_t size,
             const std::string& checksum) {
  std::unique_ptr<File> file;
  if (disk.Open(path, OpenMode::kRead, &file) != kDosOk) return false;
  int64_t actual = 0;
  if (file->Size(&actual) != kDosOk || actual != size) {
    file->Close();
    return false;
  }
  Checksum64 hash;
  std::string buffer(1 << 20, '\0');
  int64_t at = 0;
  while (at < size) {
    size_t done = 0;
    if (file->Read(at, buffer.data(), buffer.size(), &done) != kDosOk || done == 0) {
      file->Close();
      return false;
    }
    hash.Update(buffer.data(), done);
    at += static_cast<int64_t>(done);
  }
  file->Close();
  return at == size && hash.Hex() == checksum;
}

}  // namespace

std::string PackJournalPath(const HostSettings& settings) {
  return JoinDosPath(settings.data_path, "QFX-PACK.JNL");
}

std::string PackNewPath(const std::string& path) { return path + std::string(kNewSuffix); }

bool IsPackNewName(const std::string& name) {
  return name.size() > kNewSuffix.size() &&
         UpperCase(name.substr(name.size() - kNewSuffix.size())) == kNewSuffix;
}

std::string EncodePackJournal(const std::vector<PackRename>& renames) {
  std::string out(kMagic);
  out += std::to_string(renames.size());
  out += '\n';
  for (const PackRename& rename : renames) {
    AppendField(out, rename.from);
    AppendField(out, rename.to);
    AppendField(out, std::to_string(rename.size));
    AppendField(out, rename.checksum);
  }
  Sha256 hash;
  hash.Update(out.data(), out.size());
  out += "end ";
  out += Sha256::Hex(hash.Finish());
  out += '\n';
  return out;
}

std::optional<std::vector<PackRename>> DecodePackJournal(const std::string& bytes) {
  constexpr size_t kTrailer = 4 + 64 + 1;
  if (bytes.size() < kMagic.size() + kTrailer || bytes.compare(0, kMagic.size(), kMagic) != 0)
    return std::nullopt;
  size_t body = bytes.size() - kTrailer;
  Sha256 hash;
  hash.Update(bytes.data(), body);
  if (bytes.compare(body, kTrailer, "end " + Sha256::Hex(hash.Finish()) + "\n") != 0)
    return std::nullopt;

  size_t at = kMagic.size();
  size_t line_end = bytes.find('\n', at);
  if (line_end == std::string::npos || line_end > body) return std::nullopt;
  size_t count = std::strtoul(bytes.substr(at, line_end - at).c_str(), nullptr, 10);
  at = line_end + 1;
  std::vector<PackRename> renames;
  for (size_t i = 0; i < count; ++i) {
    PackRename rename;
    std::string size;
    if (!ReadField(bytes, &at, &rename.from) || !ReadField(bytes, &at, &rename.to) ||
        !ReadField(bytes, &at, &size) || !ReadField(bytes, &at, &rename.checksum) || at > body)
      return std::nullopt;
    rename.size = std::strtoll(size.c_str(), nullptr, 10);
    renames.push_back(std::move(rename));
  }
  if (at != body) return std::nullopt;
  return renames;
}

CheckedFile WritePackJournal(DiskInterface& disk, const HostSettings& settings,
                             const std::vector<PackRename>& renames) {
  std::string path = PackJournalPath(settings);
  std::string bytes = EncodePackJournal(renames);
  // Written whole under another name and locked before it takes its own:
  // a run that finds the journal waits for this one to be done with it.
  std::string fresh = PackNewPath(path);
  CheckedFile journal(disk, fresh, OpenMode::kCreate);
  journal.Write(0, bytes.data(), bytes.size());
  journal.Sync();
  journal.Lock(LockKind::kExclusive);
  int error = disk.Rename(fresh, path);
  if (error != kDosOk) Fail(error, "rename", fresh);
  SyncDirectoryOf(disk, path);
  return journal;
}

void CompletePackRenames(DiskInterface& disk, const HostSettings& settings,
                         const std::vector<PackRename>& renames) {
  std::vector<std::string> renamed;
  for (const PackRename& rename : renames) {
    int error = disk.Rename(rename.from, rename.to);
    // A new file already gone was renamed before, by a run that stopped:
    // then the old name holds it whole.
    if (error == kFileNotFound && IsWhole(disk, rename.to, rename.size, rename.checksum))
      error = kDosOk;
    if (error != kDosOk) Fail(error, "rename", rename.from);
    renamed.push_back(rename.to);
  }
  SyncDirectoriesOf(disk, renamed);
  std::string journal = PackJournalPath(settings);
  int error = disk.Remove(journal);
  if (error != kDosOk) Fail(error, "remove", journal);
  SyncDirectoryOf(disk, journal);
}

PackRecovery RecoverInterruptedPack(DiskInterface& disk, const HostSettings& settings) {
  std::string path = PackJournalPath(settings);
  try {
    if (!disk.FindFile(path)) return PackRecovery::kNone;
  } catch (const RunError&) {
    // A place that cannot even be looked at (an unmapped drive): the run
    // meets it where it reads the board, and says so there.
    return PackRecovery::kNone;
  }

  // The journal is locked while a pack makes its renames: wait for it. Once
  // the lock is ours, a journal no longer named so was finished by its run.
  std::unique_ptr<File> journal;
  int error = disk.Open(path, OpenMode::kReadWrite, &journal);
  if (error == kFileNotFound) return PackRecovery::kNone;
  if (error != kDosOk) Fail(error, "open", path);
  error = journal->Lock(LockKind::kExclusive);
  if (error != kDosOk) {
    throw RunError(error, "lock", path)
        .WithDetail(path + " stayed locked by a pack of another run for the whole wait");
  }
  if (!journal->StillNamed()) return PackRecovery::kNone;
  std::string bytes;
  int64_t size = 0;
  error = journal->Size(&size);
  if (error != kDosOk) Fail(error, "size", path);
  // A journal names a few files; anything larger is not one of ours.
  if (size <= (1 << 20)) {
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    error = journal->Read(0, bytes.data(), bytes.size(), &done);
    if (error != kDosOk || done != bytes.size()) Fail(kReadFault, "read", path);
  }
  std::optional<std::vector<PackRename>> renames = DecodePackJournal(bytes);

  bool all_whole = renames.has_value();
  bool begun = false;
  if (renames) {
    for (const PackRename& rename : *renames) {
      if (IsWhole(disk, rename.from, rename.size, rename.checksum)) continue;
      if (IsWhole(disk, rename.to, rename.size, rename.checksum)) {
        begun = true;
      } else {
        all_whole = false;
      }
    }
  }
  if (all_whole) {
    CompletePackRenames(disk, settings, *renames);
    return PackRecovery::kFinished;
  }
  if (begun) {
    FailBecause(kAccessDenied, "recover", path,
                "an interrupted pack was half done and some of its new files are damaged; "
                "the board's files are as " +
                    path + " lists them");
  }
  // The renames never began: the old files are whole. Drop what was new.
  if (renames) {
    for (const PackRename& rename : *renames) {
      error = disk.Remove(rename.from);
      if (error != kDosOk) Fail(error, "remove", rename.from);
    }
  }
  error = disk.Remove(path);
  if (error != kDosOk) Fail(error, "remove", path);
  SyncDirectoryOf(disk, path);
  return PackRecovery::kDiscarded;
}

}  // namespace qfx
