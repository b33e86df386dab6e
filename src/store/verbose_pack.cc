#include "store/verbose_pack.h"

#include <algorithm>
#include <cstring>

#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "platform/sha256.h"
#include "store/dir_file.h"
#include "store/file_entry.h"
#include "store/integrity.h"
#include "store/pack_journal.h"
#include "store/text.h"
#include "store/verbose_store.h"

namespace qfx {

namespace {

constexpr size_t kCopyBuffer = 1 << 20;
constexpr size_t kRecordsPerPiece = kCopyBuffer / FileEntry::kSize;

struct DirFileState {
  std::string path;
  int64_t size = 0;
  bool has_drops = false;
};

// A file written front to back in large pieces, hashed as it goes.
class NewFile {
 public:
  NewFile(DiskInterface& disk, std::string path) : file_(disk, std::move(path), OpenMode::kCreate) {
    buffer_.reserve(kCopyBuffer);
  }

  void Append(const void* data, size_t n) {
    const char* in = static_cast<const char*>(data);
    while (n > 0) {
      size_t room = kCopyBuffer - buffer_.size();
      size_t take = n < room ? n : room;
      buffer_.insert(buffer_.end(), in, in + take);
      in += take;
      n -= take;
      if (buffer_.size() == kCopyBuffer) Flush();
    }
  }

  // Syncs and closes the file; returns the rename that puts it in place.
  PackRename Finish(std::string replaces) {
    Flush();
    file_.Sync();
    file_.Close();
    return PackRename{file_.path(), std::move(replaces), written_, Sha256::Hex(hash_.Finish())};
  }

 private:
  void Flush() {
    if (buffer_.empty()) return;
    file_.Write(written_, buffer_.data(), buffer_.size());
    hash_.Update(buffer_.data(), buffer_.size());
    written_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
  }

  CheckedFile file_;
  std::vector<char> buffer_;
  Sha256 hash_;
  int64_t written_ = 0;
};

// The old store, read in large windows: runs come in the order they lie.
class WindowReader {
 public:
  explicit WindowReader(CheckedFile& file) : file_(file), window_(kCopyBuffer) {}

  void CopyRun(int64_t from, int64_t length, NewFile& out) {
    while (length > 0) {
      if (from < start_ || from >= start_ + static_cast<int64_t>(size_)) {
        start_ = from;
        size_ = file_.ReadSome(from, window_.data(), window_.size());
        if (size_ == 0) Fail(kReadFault, "read", file_.path());
      }
      int64_t have = start_ + static_cast<int64_t>(size_) - from;
      int64_t take = length < have ? length : have;
      out.Append(window_.data() + (from - start_), static_cast<size_t>(take));
      from += take;
      length -= take;
    }
  }

 private:
  CheckedFile& file_;
  std::vector<char> window_;
  int64_t start_ = 0;
  size_t size_ = 0;
};

void RemoveQuietly(DiskInterface& disk, const std::string& path) { disk.Remove(path); }

// New files of a pack that stopped before its journal: nothing refers to them.
void RemoveLeftovers(DiskInterface& disk, const std::string& dir) {
  std::vector<DirectoryEntry> entries;
  if (disk.ListDirectory(dir, &entries) != kDosOk) return;
  for (const DirectoryEntry& entry : entries) {
    if (IsPackNewName(entry.name)) {
      std::string path = JoinDosPath(dir, entry.name);
      int error = disk.Remove(path);
      if (error != kDosOk) Fail(error, "remove", path);
    }
  }
}

// Writes the directory file anew with each text offset moved; returns
// whether any record changed.
bool RewriteDirFile(DiskInterface& disk, const DirFileState& state, const TextReferences& refs,
                    int64_t verbose_size, NewFile& out) {
  CheckedFile in(disk, state.path, OpenMode::kRead);
  if (in.Size() != state.size)
    FailBecause(kAccessDenied, "pack", state.path, state.path + " changed during the pack");
  std::vector<uint8_t> piece(kRecordsPerPiece * FileEntry::kSize);
  bool changed = false;
  int64_t at = 0;
  FileEntry entry;
  while (at < state.size) {
    size_t got = in.ReadSome(at, piece.data(), piece.size());
    if (got == 0) Fail(kReadFault, "read", state.path);
    size_t whole = got / FileEntry::kSize * FileEntry::kSize;
    // A fragment is only ever the file's last bytes.
    if (whole < got && at + static_cast<int64_t>(got) < state.size) got = whole;
    for (size_t r = 0; r + FileEntry::kSize <= whole; r += FileEntry::kSize) {
      uint8_t* record = piece.data() + r;
      DecodeFileEntry(record, &entry);
      int32_t offset = entry.verbose_offset;
      uint16_t length = entry.verbose_length;
      if (TextIsBroken(offset, length, verbose_size)) {
        entry.verbose_offset = -1;
        entry.verbose_length = 0;
      } else if (HasStoredText(offset, length, verbose_size)) {
        entry.verbose_offset = refs.Moved(offset);
      } else {
        continue;
      }
      if (entry.verbose_offset == offset && entry.verbose_length == length) continue;
      EncodeFileEntry(entry, record);
      changed = true;
    }
    out.Append(piece.data(), got);
    at += static_cast<int64_t>(got);
  }
  in.Close();
  return changed;
}

}  // namespace

void TextReferences::Add(int32_t offset, uint16_t length) {
  texts_.push_back(static_cast<uint64_t>(offset) << 16 | length);
}

void TextReferences::Finish() {
  std::sort(texts_.begin(), texts_.end());
  texts_.erase(std::unique(texts_.begin(), texts_.end()), texts_.end());
  runs_.clear();
  referenced_ = 0;
  for (uint64_t text : texts_) {
    int64_t from = static_cast<int64_t>(text >> 16);
    int64_t end = from + static_cast<int64_t>(text & 0xFFFF);
    if (!runs_.empty() && from <= runs_.back().from + runs_.back().length) {
      Run& last = runs_.back();
      if (end > last.from + last.length) {
        referenced_ += end - (last.from + last.length);
        last.length = end - last.from;
      }
      continue;
    }
    runs_.push_back(Run{from, referenced_, end - from});
    referenced_ += end - from;
  }
  texts_.clear();
  texts_.shrink_to_fit();
}

bool TextReferences::InPlace() const {
  for (const Run& run : runs_) {
    if (run.from != run.to) return false;
  }
  return true;
}

int32_t TextReferences::Moved(int32_t offset) const {
  // The last run that starts at or before the offset holds it.
  auto it = std::upper_bound(runs_.begin(), runs_.end(), static_cast<int64_t>(offset),
                             [](int64_t value, const Run& run) { return value < run.from; });
  const Run& run = *(it - 1);
  return static_cast<int32_t>(run.to + (offset - run.from));
}

std::vector<std::string> BoardDirFiles(DiskInterface& disk, const HostSettings& settings) {
  std::vector<DirectoryEntry> entries;
  int error = disk.ListDirectory(settings.dir_path, &entries);
  if (error != kDosOk)
    Fail(error, "list", settings.dir_path.empty() ? std::string(".") : settings.dir_path);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) {
    const std::string& name = entry.name;
    // A "\" would be read as a directory in the path formed from it.
    if (name.size() < 4 || name.find('\\') != std::string::npos) continue;
    if (UpperCase(name.substr(name.size() - 4)) == ".DIR") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(JoinDosPath(settings.dir_path, name));
  return paths;
}

PackResult PackVerboseStore(DiskInterface& disk, const HostSettings& settings, bool drop_broken) {
  PackResult result;
  std::string verbose_path = JoinDosPath(settings.data_path, "VERBOSE.DAT");
  RemoveLeftovers(disk, settings.data_path);
  if (settings.dir_path != settings.data_path) RemoveLeftovers(disk, settings.dir_path);

  CheckedFile store(disk, verbose_path, OpenMode::kRead);
  result.old_size = store.Size();

  // Every text any record of any directory file points to.
  TextReferences refs;
  std::vector<DirFileState> dir_files;
  for (const std::string& path : BoardDirFiles(disk, settings)) {
    DirFileState state{path, 0, false};
    DirFile file(disk, path, OpenMode::kRead);
    ForEachEntry(file, [&](const FileEntry& entry, int32_t n) {
      if (TextIsBroken(entry.verbose_offset, entry.verbose_length, result.old_size)) {
        result.broken.push_back(
            BrokenText{path, n, entry.name, entry.verbose_offset, entry.verbose_length});
        state.has_drops = true;
      } else if (HasStoredText(entry.verbose_offset, entry.verbose_length, result.old_size)) {
        refs.Add(entry.verbose_offset, entry.verbose_length);
      }
    });
    state.size = static_cast<int64_t>(file.EntryCount()) * FileEntry::kSize + file.TrailingBytes();
    file.Close();
    dir_files.push_back(std::move(state));
  }
  if (!result.broken.empty() && !drop_broken) {
    store.Close();
    result.refused = true;
    result.new_size = result.old_size;
    return result;
  }
  result.dropped = static_cast<int32_t>(result.broken.size());
  refs.Finish();
  result.new_size = refs.referenced();
  bool moves = !refs.InPlace();
  bool store_changes = result.new_size != result.old_size;
  bool any_drops = result.dropped > 0;
  if (!store_changes && !moves && !any_drops) {
    store.Close();
    return result;
  }

  // The new files, beside the old ones. Until the journal is written a
  // failure leaves the old files as they were; the new ones are dropped.
  std::vector<PackRename> renames;
  std::vector<std::string> created;
  try {
    if (store_changes) {
      std::string path = PackNewPath(verbose_path);
      created.push_back(path);
      NewFile out(disk, path);
      WindowReader reader(store);
      for (const TextReferences::Run& run : refs.runs()) reader.CopyRun(run.from, run.length, out);
      renames.push_back(out.Finish(verbose_path));
    }
    store.Close();
    for (const DirFileState& state : dir_files) {
      if (!moves && !state.has_drops) continue;
      std::string path = PackNewPath(state.path);
      created.push_back(path);
      NewFile out(disk, path);
      bool changed = RewriteDirFile(disk, state, refs, result.old_size, out);
      PackRename rename = out.Finish(state.path);
      if (changed) {
        renames.push_back(std::move(rename));
      } else {
        int error = disk.Remove(path);
        if (error != kDosOk) Fail(error, "remove", path);
        created.pop_back();
      }
    }
    // The new names must last before the journal can name them.
    int error = disk.SyncDirectory(settings.data_path);
    if (error != kDosOk) Fail(error, "sync", settings.data_path);
    if (settings.dir_path != settings.data_path) {
      error = disk.SyncDirectory(settings.dir_path);
      if (error != kDosOk) Fail(error, "sync", settings.dir_path);
    }
    WritePackJournal(disk, settings, renames);
  } catch (const RunError&) {
    for (const std::string& path : created) RemoveQuietly(disk, path);
    // A journal that was begun but not synced is no promise either.
    RemoveQuietly(disk, PackJournalPath(settings));
    throw;
  }
  // From here on the journal holds the pack: a failure leaves it for the
  // next run to finish.
  CompletePackRenames(disk, settings, renames);
  result.replaced = !renames.empty();
  return result;
}

}  // namespace qfx
