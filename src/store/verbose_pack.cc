#include "store/verbose_pack.h"

#include <algorithm>
#include <cstring>

#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/interrupt.h"
#include "platform/run_error.h"
#include "store/file_entry.h"
#include "store/integrity.h"
#include "store/redo_journal.h"
#include "store/text.h"
#include "store/verbose_store.h"

namespace qfx {

namespace {

constexpr size_t kPiece = 256 << 10;
constexpr size_t kRecordsPerPiece = kPiece / FileEntry::kSize;

bool HasDirEnding(const std::string& name) {
  return name.size() >= 4 && UpperCase(name.substr(name.size() - 4)) == ".DIR";
}

// A directory file of dir_path, by its exact entry name.
struct PackedDirFile {
  std::string name;
  std::string path;
  std::optional<FileIdentity> identity;  // as first opened
  bool again = false;                    // another name of a file taken in already
};

// Every directory file a pack takes in. One it cannot read, or cannot name
// in its journal, ends the pack before anything is changed: the texts its
// records point to would be lost.
std::vector<PackedDirFile> ListPackedDirFiles(DiskInterface& disk, const HostSettings& settings) {
  std::string dir = settings.dir_path.empty() ? std::string(".") : settings.dir_path;
  std::vector<ListedEntry> entries;
  int error = disk.ListEntries(settings.dir_path, &entries);
  if (error != kDosOk) Fail(error, "list", dir);
  std::vector<PackedDirFile> files;
  for (const ListedEntry& entry : entries) {
    if (!HasDirEnding(entry.name) || entry.kind == ListedEntry::Kind::kDirectory) continue;
    std::string path = JoinDosPath(settings.dir_path, entry.name);
    const char* kept = "; nothing was packed, so no text its records point to is lost";
    if (entry.kind == ListedEntry::Kind::kUnreadable)
      FailBecause(entry.error, "pack", path,
                  path + " cannot be read (" + entry.reason + ")" + kept);
    if (entry.kind == ListedEntry::Kind::kOther)
      FailBecause(kAccessDenied, "pack", path, path + " is not a regular file" + kept);
    if (!IsJournalDirName(entry.name))
      FailBecause(kAccessDenied, "pack", path,
                  path +
                      " is no plain DOS name of 8.3 characters, so a pack cannot name it; "
                      "rename it or move it out of " +
                      dir + kept);
    files.push_back(PackedDirFile{entry.name, path, std::nullopt, false});
  }
  std::sort(files.begin(), files.end(),
            [](const PackedDirFile& a, const PackedDirFile& b) { return a.name < b.name; });
  return files;
}

// Opened for writing too, as the board's files always are, and locked
// against the board's programs while it is read.
CheckedFile OpenDirFile(DiskInterface& disk, const PackedDirFile& file) {
  CheckedFile opened(disk, file.path, OpenMode::kReadWrite);
  opened.Lock(LockKind::kExclusive);
  return opened;
}

// Hands each whole record with its number to `visit`, read in large pieces.
template <typename Visit>
void ForEachRecordOf(CheckedFile& file, std::vector<uint8_t>& piece, Visit&& visit) {
  int64_t size = file.Size();
  int32_t n = 0;
  for (int64_t at = 0; at + static_cast<int64_t>(FileEntry::kSize) <= size;) {
    CheckInterrupt();
    size_t got = file.ReadSome(at, piece.data(), piece.size());
    size_t whole = got / FileEntry::kSize * FileEntry::kSize;
    if (whole == 0) Fail(kReadFault, "read", file.path());
    for (size_t r = 0; r < whole; r += FileEntry::kSize, ++n) visit(piece.data() + r, n);
    at += static_cast<int64_t>(whole);
  }
}

[[noreturn]] void ChangedDuringPack(const std::string& path) {
  FailBecause(kAccessDenied, "pack", path,
              path +
                  " was changed by another program while it was packed; nothing was "
                  "packed: run qfx pack again");
}

// The old store, read in large windows: runs come in the order they lie.
class WindowReader {
 public:
  explicit WindowReader(CheckedFile& file) : file_(file), window_(kPiece) {}

  void CopyRun(int64_t from, int64_t length, JournalWriter& out) {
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

}  // namespace

void TextReferences::Add(int32_t offset, uint16_t length) {
  texts_.push_back(static_cast<uint64_t>(offset) << 16 | length);
}

void TextReferences::Finish() {
  // Texts are mostly added in the order they were appended.
  if (!std::is_sorted(texts_.begin(), texts_.end())) std::sort(texts_.begin(), texts_.end());
  texts_.erase(std::unique(texts_.begin(), texts_.end()), texts_.end());
  referenced_ = 0;
  size_t runs = 0;
  int64_t last_from = 0;
  int64_t last_end = 0;
  to_.reserve(texts_.size());
  for (uint64_t text : texts_) {
    auto from = static_cast<int64_t>(text >> 16);
    int64_t end = from + static_cast<int64_t>(text & 0xFFFF);
    if (runs > 0 && from <= last_end) {
      if (end > last_end) {
        referenced_ += end - last_end;
        last_end = end;
        texts_[runs - 1] =
            static_cast<uint64_t>(last_from) << 32 | static_cast<uint64_t>(last_end - last_from);
      }
      continue;
    }
    // The runs overwrite the texts already read, never one still to come.
    texts_[runs++] = static_cast<uint64_t>(from) << 32 | static_cast<uint64_t>(end - from);
    to_.push_back(static_cast<uint32_t>(referenced_));
    referenced_ += end - from;
    last_from = from;
    last_end = end;
  }
  texts_.resize(runs);
  texts_.shrink_to_fit();
  to_.shrink_to_fit();
}

size_t TextReferences::FirstMoved() const {
  for (size_t i = 0; i < run_count(); ++i) {
    if (run(i).from != run(i).to) return i;
  }
  return run_count();
}

std::optional<int32_t> TextReferences::Moved(int32_t offset, uint16_t length) const {
  if (offset < 0 || texts_.empty()) return std::nullopt;
  auto at = static_cast<int64_t>(offset);
  auto holds = [&](size_t i) {
    Run r = run(i);
    return at >= r.from && at + length <= r.from + r.length;
  };
  // Records mostly come in the order of their texts: try the run of the
  // last answer and the next one before searching.
  size_t i = hint_;
  if (!(i < run_count() && holds(i)) && !(++i < run_count() && holds(i))) {
    // The last run that starts at or before the offset is the only one
    // that can hold it.
    auto it = std::upper_bound(texts_.begin(), texts_.end(), at, [](int64_t value, uint64_t run) {
      return value < static_cast<int64_t>(run >> 32);
    });
    if (it == texts_.begin()) return std::nullopt;
    i = static_cast<size_t>(it - texts_.begin()) - 1;
    if (!holds(i)) return std::nullopt;
  }
  hint_ = i;
  Run r = run(i);
  return static_cast<int32_t>(r.to + (at - r.from));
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
    if (HasDirEnding(name)) names.push_back(name);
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
  int64_t dir_bytes = 0;
  std::string verbose_path = JoinDosPath(settings.data_path, "VERBOSE.DAT");
  std::vector<PackedDirFile> files = ListPackedDirFiles(disk, settings);
  // Held for the whole pack: the board's programs that lock the store
  // append nothing while it is read and written.
  CheckedFile store(disk, verbose_path, OpenMode::kReadWrite);
  store.Lock(LockKind::kExclusive);
  result.old_size = store.Size();
  // With no directory file at all every text would go: far more likely a
  // dir_path that names the wrong place than a board whose records are gone.
  if (files.empty() && result.old_size > 0) {
    FailBecause(kFileNotFound, "pack", JoinDosPath(settings.dir_path, "*.DIR"),
                "no directory file in " + settings.dir_path +
                    ", so no text would be kept; nothing was packed");
  }

  // Every text any record of any directory file points to. Each file is
  // open only while it is read, so a board of any number of areas packs.
  TextReferences refs;
  std::vector<uint8_t> piece(kRecordsPerPiece * FileEntry::kSize);
  std::vector<FileIdentity> seen;
  for (PackedDirFile& file : files) {
    CheckedFile in = OpenDirFile(disk, file);
    file.identity = in.file().Identity();
    // Another name of one read already (a link): its records are those.
    if (file.identity && std::find(seen.begin(), seen.end(), *file.identity) != seen.end()) {
      file.again = true;
      in.Close();
      continue;
    }
    if (file.identity) seen.push_back(*file.identity);
    dir_bytes += in.Size();
    advance(in.Size());
    refs.Reserve(refs.size() + static_cast<size_t>(in.Size() / FileEntry::kSize));
    ForEachRecordOf(in, piece, [&](const uint8_t* record, int32_t n) {
      int32_t offset = RecordVerboseOffset(record);
      uint16_t length = RecordVerboseLength(record);
      if (TextIsBroken(offset, length, result.old_size)) {
        result.broken.push_back(
            BrokenText{file.path, n, std::string(RecordName(record)), offset, length});
      } else if (HasStoredText(offset, length, result.old_size)) {
        refs.Add(offset, length);
      }
    });
    in.Close();
  }
  if (!result.broken.empty() && !drop_broken) {
    result.refused = true;
    result.new_size = result.old_size;
    return result;
  }
  result.dropped = static_cast<int32_t>(result.broken.size());
  refs.Finish();
  result.new_size = refs.referenced();
  size_t first_moved = refs.FirstMoved();
  if (first_moved == refs.run_count() && result.new_size == result.old_size && result.dropped == 0)
    return result;

  // The journal: the texts that move, laid end to end from where the
  // first of them goes, each record's new place, the store's new length.
  // Nothing is changed until it is whole and synced.
  JournalWriter journal(disk, settings);
  // The directory files are read twice, and the texts that move copied.
  int64_t moved_bytes =
      first_moved < refs.run_count() ? result.new_size - refs.run(first_moved).to : 0;
  if (progress) progress->set_total(2 * dir_bytes + moved_bytes);
  if (first_moved < refs.run_count()) {
    journal.Select(JournalFile{JournalFile::kVerboseStore, ""});
    int64_t start = refs.run(first_moved).to;
    journal.BeginWrite(start, result.new_size - start);
    WindowReader reader(store);
    for (size_t i = first_moved; i < refs.run_count(); ++i) {
      CheckInterrupt();
      TextReferences::Run run = refs.run(i);
      reader.CopyRun(run.from, run.length, journal);
      advance(run.length);
    }
  }
  // Texts another program appended since the store was measured stay
  // where they are, and so do the records that point to them.
  int64_t store_now = store.Size();
  for (const PackedDirFile& file : files) {
    if (file.again) continue;
    CheckedFile in = OpenDirFile(disk, file);
    if (in.file().Identity() != file.identity) ChangedDuringPack(file.path);
    advance(in.Size());
    bool named = false;
    ForEachRecordOf(in, piece, [&](const uint8_t* record, int32_t n) {
      RecordTextChange change;
      change.record = n;
      std::memcpy(change.name, record, RecordTextChange::kNameField);
      change.old_offset = RecordVerboseOffset(record);
      change.old_length = RecordVerboseLength(record);
      if (TextIsBroken(change.old_offset, change.old_length, store_now)) {
        if (!drop_broken) ChangedDuringPack(file.path);
        change.new_offset = -1;
        change.new_length = 0;
      } else if (!HasStoredText(change.old_offset, change.old_length, store_now) ||
                 change.old_offset >= result.old_size) {
        return;
      } else {
        std::optional<int32_t> moved = refs.Moved(change.old_offset, change.old_length);
        // A text the pass above did not see would be overwritten.
        if (!moved) ChangedDuringPack(file.path);
        change.new_offset = *moved;
        change.new_length = change.old_length;
      }
      if (change.new_offset == change.old_offset && change.new_length == change.old_length) return;
      if (!named) journal.Select(JournalFile{JournalFile::kDirFile, file.name});
      named = true;
      journal.SetRecordText(change);
    });
    in.Close();
  }
  if (result.new_size < result.old_size) {
    journal.Select(JournalFile{JournalFile::kVerboseStore, ""});
    journal.SetLengthIfStill(result.new_size, result.old_size);
  }
  const JournalPlan& plan = journal.Commit();

  // From here on the journal holds the pack: a failure leaves it for the
  // next run to finish. The replay locks the store anew.
  store.Close();
  JournalReplay replay = ApplyJournal(disk, settings, journal.file(), journal.path(), plan);
  RemoveJournal(disk, settings);
  result.changed = true;
  result.records_left = replay.records_left;
  return result;
}

}  // namespace qfx
