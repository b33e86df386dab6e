#include "store/verbose_pack.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/checked_file.h"
#include "platform/checksum.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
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
constexpr size_t kMostUnsynced = 16;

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

  // Writes what is left; returns the rename that puts the file in place.
  PackRename Written(std::string replaces) {
    Flush();
    DropBuffer();
    return PackRename{file_.path(), std::move(replaces), written_, hash_.Hex()};
  }
  void SyncAndClose() {
    file_.Sync();
    file_.Close();
  }
  void Close() { file_.Close(); }
  // The new file serves the board's programs as the one it replaces did.
  void TakeModeAndOwnerOf(CheckedFile& original) {
    file_.file().TakeModeAndOwnerOf(original.file());
  }
  // The write buffer is not needed once all is written.
  void DropBuffer() { buffer_ = std::vector<char>(); }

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
  Checksum64 hash_;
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
bool RewriteDirFile(CheckedFile& in, const DirFileState& state, const TextReferences& refs,
                    int64_t verbose_size, NewFile& out) {
  // Locked since it was measured, so no other run can have changed it.
  if (in.Size() != state.size)
    FailBecause(kAccessDenied, "pack", state.path, state.path + " changed during the pack");
  std::vector<uint8_t> piece(kRecordsPerPiece * FileEntry::kSize);
  bool changed = false;
  int64_t at = 0;
  while (at < state.size) {
    size_t got = in.ReadSome(at, piece.data(), piece.size());
    if (got == 0) Fail(kReadFault, "read", state.path);
    size_t whole = got / FileEntry::kSize * FileEntry::kSize;
    // A fragment is only ever the file's last bytes.
    if (whole < got && at + static_cast<int64_t>(got) < state.size) got = whole;
    for (size_t r = 0; r + FileEntry::kSize <= whole; r += FileEntry::kSize) {
      uint8_t* record = piece.data() + r;
      int32_t offset = RecordVerboseOffset(record);
      uint16_t length = RecordVerboseLength(record);
      int32_t new_offset = offset;
      uint16_t new_length = length;
      if (TextIsBroken(offset, length, verbose_size)) {
        new_offset = -1;
        new_length = 0;
      } else if (HasStoredText(offset, length, verbose_size)) {
        new_offset = refs.Moved(offset);
      }
      if (new_offset == offset && new_length == length) continue;
      SetRecordVerbose(record, new_offset, new_length);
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
  // Texts are mostly added in the order they were appended.
  if (!std::is_sorted(texts_.begin(), texts_.end())) std::sort(texts_.begin(), texts_.end());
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
  // Records mostly come in the order of their texts: try the run of the
  // last answer and the next one before searching.
  for (size_t i = hint_; i < hint_ + 2 && i < runs_.size(); ++i) {
    const Run& run = runs_[i];
    if (offset >= run.from && offset < run.from + run.length) {
      hint_ = i;
      return static_cast<int32_t>(run.to + (offset - run.from));
    }
  }
  // The last run that starts at or before the offset holds it.
  auto it = std::upper_bound(runs_.begin(), runs_.end(), static_cast<int64_t>(offset),
                             [](int64_t value, const Run& run) { return value < run.from; });
  hint_ = static_cast<size_t>(it - runs_.begin()) - 1;
  const Run& run = runs_[hint_];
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

PackResult PackVerboseStore(DiskInterface& disk, const HostSettings& settings, bool drop_broken,
                            Progress* progress) {
  PackResult result;
  auto advance = [progress](int64_t bytes) {
    if (progress) progress->Add(bytes);
  };
  std::string verbose_path = JoinDosPath(settings.data_path, "VERBOSE.DAT");
  std::vector<std::string> paths = BoardDirFiles(disk, settings);
  // Every directory file and then VERBOSE.DAT locked for the whole pack, in
  // the order every run takes them: no record or text can come or change
  // between what is read and what is put in place. Opened for writing too,
  // as the board's files always are: one with the read-only attribute is
  // not to be replaced by a rename either.
  std::vector<CheckedFile> held;
  held.reserve(paths.size());
  for (const std::string& path : paths) {
    held.emplace_back(disk, path, OpenMode::kReadWrite);
    held.back().Lock(LockKind::kExclusive);
  }
  CheckedFile store(disk, verbose_path, OpenMode::kReadWrite);
  store.Lock(LockKind::kExclusive);
  result.old_size = store.Size();
  // New files of a pack that stopped before its journal: no one holds them.
  RemoveLeftovers(disk, settings.data_path);
  if (settings.dir_path != settings.data_path) RemoveLeftovers(disk, settings.dir_path);

  // Every text any record of any directory file points to.
  TextReferences refs;
  std::vector<DirFileState> dir_files;
  std::vector<uint8_t> piece(kRecordsPerPiece * FileEntry::kSize);
  // With no directory file at all every text would go: far more likely a
  // dir_path that names the wrong place than a board whose records are gone.
  if (paths.empty() && result.old_size > 0) {
    FailBecause(kFileNotFound, "pack", JoinDosPath(settings.dir_path, "*.DIR"),
                "no directory file in " + settings.dir_path +
                    ", so no text would be kept; nothing was packed");
  }
  int64_t dir_bytes = 0;
  for (CheckedFile& file : held) dir_bytes += file.Size();
  // Read twice, once here and once rewritten, with the store copied between.
  if (progress) progress->set_total(2 * dir_bytes + result.old_size);
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    DirFileState state{path, 0, false};
    CheckedFile& file = held[i];
    state.size = file.Size();
    refs.Reserve(refs.size() + static_cast<size_t>(state.size / FileEntry::kSize));
    int32_t n = 0;
    for (int64_t at = 0; at + static_cast<int64_t>(FileEntry::kSize) <= state.size;) {
      size_t got = file.ReadSome(at, piece.data(), piece.size());
      size_t whole = got / FileEntry::kSize * FileEntry::kSize;
      if (whole == 0) Fail(kReadFault, "read", path);
      for (size_t r = 0; r < whole; r += FileEntry::kSize, ++n) {
        const uint8_t* record = piece.data() + r;
        int32_t offset = RecordVerboseOffset(record);
        uint16_t length = RecordVerboseLength(record);
        if (TextIsBroken(offset, length, result.old_size)) {
          FileEntry entry;
          DecodeFileEntry(record, &entry);
          result.broken.push_back(BrokenText{path, n, entry.name, offset, length});
          state.has_drops = true;
        } else if (HasStoredText(offset, length, result.old_size)) {
          refs.Add(offset, length);
        }
      }
      at += static_cast<int64_t>(whole);
      advance(static_cast<int64_t>(whole));
    }
    dir_files.push_back(std::move(state));
  }
  if (!result.broken.empty() && !drop_broken) {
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
  if (!store_changes && !moves && !any_drops) return result;
  if (progress) progress->set_total(2 * dir_bytes + (store_changes ? result.new_size : 0));

  // The new files, beside the old ones. Until the journal is written a
  // failure leaves the old files as they were; the new ones are dropped.
  std::vector<PackRename> renames;
  std::vector<std::string> created;
  std::optional<CheckedFile> journal;  // held, and locked, until the renames are made
  try {
    // Files are synced once all are written, so that the disk writes the
    // earlier ones while the later ones are made; a few at most stay open.
    std::vector<std::unique_ptr<NewFile>> unsynced;
    auto written = [&](std::unique_ptr<NewFile> file) {
      unsynced.push_back(std::move(file));
      if (unsynced.size() < kMostUnsynced) return;
      unsynced.front()->SyncAndClose();
      unsynced.erase(unsynced.begin());
    };
    if (store_changes) {
      std::string path = PackNewPath(verbose_path);
      created.push_back(path);
      auto out = std::make_unique<NewFile>(disk, path);
      out->TakeModeAndOwnerOf(store);
      WindowReader reader(store);
      for (const TextReferences::Run& run : refs.runs()) {
        reader.CopyRun(run.from, run.length, *out);
        advance(run.length);
      }
      renames.push_back(out->Written(verbose_path));
      written(std::move(out));
    }
    for (size_t i = 0; i < dir_files.size(); ++i) {
      const DirFileState& state = dir_files[i];
      if (!moves && !state.has_drops) continue;
      std::string path = PackNewPath(state.path);
      created.push_back(path);
      auto out = std::make_unique<NewFile>(disk, path);
      out->TakeModeAndOwnerOf(held[i]);
      bool changed = RewriteDirFile(held[i], state, refs, result.old_size, *out);
      advance(state.size);
      PackRename rename = out->Written(state.path);
      if (changed) {
        renames.push_back(std::move(rename));
        written(std::move(out));
      } else {
        out->Close();
        int error = disk.Remove(path);
        if (error != kDosOk) Fail(error, "remove", path);
        created.pop_back();
      }
    }
    for (std::unique_ptr<NewFile>& file : unsynced) file->SyncAndClose();
    // The new names must last before the journal can name them.
    std::vector<std::string> new_names;
    for (const PackRename& rename : renames) new_names.push_back(rename.from);
    SyncDirectoriesOf(disk, new_names);
    journal.emplace(WritePackJournal(disk, settings, renames));
  } catch (const RunError&) {
    for (const std::string& path : created) RemoveQuietly(disk, path);
    // A journal that was begun but not synced is no promise either.
    RemoveQuietly(disk, PackNewPath(PackJournalPath(settings)));
    RemoveQuietly(disk, PackJournalPath(settings));
    throw;
  }
  // From here on the journal holds the pack: a failure leaves it for the
  // next run to finish.
  CompletePackRenames(disk, settings, renames);
  journal->Close();
  result.replaced = !renames.empty();
  return result;
}

}  // namespace qfx
