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

void SyncDirectoryOf(DiskInterface& disk, const std::string& path) {
  std::string dir = DirectoryOf(path);
  int error = disk.SyncDirectory(dir);
  if (error != kDosOk) Fail(error, "sync", dir.empty() ? std::string(".") : dir);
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

void WritePackJournal(DiskInterface& disk, const HostSettings& settings,
                      const std::vector<PackRename>& renames) {
  std::string path = PackJournalPath(settings);
  std::string bytes = EncodePackJournal(renames);
  CheckedFile journal(disk, path, OpenMode::kCreate);
  journal.Write(0, bytes.data(), bytes.size());
  journal.Sync();
  journal.Close();
  SyncDirectoryOf(disk, path);
}

void CompletePackRenames(DiskInterface& disk, const HostSettings& settings,
                         const std::vector<PackRename>& renames) {
  std::vector<std::string> dirs;
  for (const PackRename& rename : renames) {
    int error = disk.Rename(rename.from, rename.to);
    // A new file already gone was renamed before, by a run that stopped:
    // then the old name holds it whole.
    if (error == kFileNotFound && IsWhole(disk, rename.to, rename.size, rename.checksum))
      error = kDosOk;
    if (error != kDosOk) Fail(error, "rename", rename.from);
    std::string dir = DirectoryOf(rename.to);
    bool seen = false;
    for (const std::string& d : dirs) seen = seen || d == dir;
    if (!seen) dirs.push_back(dir);
  }
  for (const std::string& dir : dirs) {
    int error = disk.SyncDirectory(dir);
    if (error != kDosOk) Fail(error, "sync", dir.empty() ? std::string(".") : dir);
  }
  std::string journal = PackJournalPath(settings);
  int error = disk.Remove(journal);
  if (error != kDosOk) Fail(error, "remove", journal);
  SyncDirectoryOf(disk, journal);
}

PackRecovery RecoverInterruptedPack(DiskInterface& disk, const HostSettings& settings) {
  std::string path = PackJournalPath(settings);
  if (!disk.FindFile(path)) return PackRecovery::kNone;

  std::string bytes;
  {
    CheckedFile journal(disk, path, OpenMode::kRead);
    int64_t size = journal.Size();
    // A journal names a few files; anything larger is not one of ours.
    if (size <= (1 << 20)) {
      bytes.resize(static_cast<size_t>(size));
      journal.ReadExact(0, bytes.data(), bytes.size());
    }
    journal.Close();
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
      int error = disk.Remove(rename.from);
      if (error != kDosOk) Fail(error, "remove", rename.from);
    }
  }
  int error = disk.Remove(path);
  if (error != kDosOk) Fail(error, "remove", path);
  SyncDirectoryOf(disk, path);
  return PackRecovery::kDiscarded;
}

}  // namespace qfx
