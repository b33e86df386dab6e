/*
 * Shows a disk as a run's changes would leave it, while the changes stay in memory. The first open
 * for more than reading, removal or rename of a file creates a State under its path key; later
 * calls look there first, and files without one are answered by the disk below. Handles share
 * their file's State, so a write through one is seen by the others and by listings. states_ owns
 * the States, order_ points to them in order of first touch, and Changes reports them together
 * with the directories made.
 */
#include "platform/overlay_disk.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/ascii.h"
#include "platform/dos_error.h"
#include "platform/dos_stamp.h"

namespace qfx {

// A file as this run has left it: the bytes below (the first base_size of
// them), with the pieces written on top.
struct OverlayDisk::State {
  // As spelt when first touched; the key in states_ is a folded form.
  std::string path;
  // ListDirectory needs this to tell which directory the file is in, and leaves out a State
  // without it.
  std::optional<std::string> native_path;
  bool existed = false;   // there below when first touched
  bool replaced = false;  // emptied by a create: nothing below shows any more
  // A removed file keeps its State, or the file below would show through again.
  bool removed = false;
  std::optional<FoundFile> found_below;
  int64_t original_size = 0;  // the length below when first touched
  int64_t base_size = 0;      // how much of the bytes below still shows
  // Bytes before this that neither the base nor a piece covers read as zeros.
  int64_t size = 0;
  std::unique_ptr<File> below;            // read from, never written
  std::map<int64_t, std::string> pieces;  // written bytes by offset; apart and not touching

  // Reads what the run sees at [offset, offset + n), clipped to the size.
  int Read(int64_t offset, char* out, size_t n, size_t* done) {
    *done = 0;
    if (offset < 0) return kReadFault;
    if (offset >= size) return kDosOk;
    // With size 12, a read of 20 bytes at offset 2 is cut to 10.
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size - offset));
    // Three layers, each over the one before: zeros, the bytes below, the written pieces. The
    // zeros remain where a write past the end left a gap.
    std::memset(out, 0, want);
    if (offset < base_size && below) {
      size_t from_below =
          static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), base_size - offset));
      size_t got = 0;
      int error = below->Read(offset, out, from_below, &got);
      if (error != kDosOk) return error;
      if (got < from_below) return kReadFault;  // changed below us: as a short read
    }
    int64_t end = offset + static_cast<int64_t>(want);
    auto it = pieces.upper_bound(offset);
    // The piece before may start ahead of offset and still reach into the range; if it does not,
    // from >= to skips it.
    if (it != pieces.begin()) --it;
    for (; it != pieces.end() && it->first < end; ++it) {
      int64_t piece_end = it->first + static_cast<int64_t>(it->second.size());
      int64_t from = std::max(offset, it->first);
      int64_t to = std::min(end, piece_end);
      if (from >= to) continue;
      // For the read of 10 bytes at 2, a piece at 0 of length 4 gives its bytes 2 and 3 to out[0],
      // and a piece at 10 of length 2 goes to out[8].
      std::memcpy(out + (from - offset), it->second.data() + (from - it->first),
                  static_cast<size_t>(to - from));
    }
    *done = want;
    return kDosOk;
  }

  // Merges the new bytes with each piece they meet and stores one piece in their place. With
  // "abcd" at 0, writing "XYZ" at 2 takes "ab" from the old piece and leaves "abXYZ" at 0. Old
  // bytes survive only outside the new range, so the last write wins.
  void Write(int64_t offset, const char* data, size_t n) {
    if (n == 0) return;
    int64_t end = offset + static_cast<int64_t>(n);
    std::string merged(data, n);
    int64_t start = offset;
    // Take in every piece that overlaps or touches [offset, end).
    auto it = pieces.upper_bound(offset);
    if (it != pieces.begin()) {
      auto before = std::prev(it);
      // A piece that ends exactly at offset is taken too, which keeps pieces from touching.
      if (before->first + static_cast<int64_t>(before->second.size()) >= offset) it = before;
    }
    while (it != pieces.end() && it->first <= end) {
      int64_t piece_end = it->first + static_cast<int64_t>(it->second.size());
      if (it->first < start) {
        merged.insert(0, it->second.substr(0, static_cast<size_t>(start - it->first)));
        start = it->first;
      }
      if (piece_end > end) {
        merged.append(it->second.substr(static_cast<size_t>(end - it->first)));
        end = piece_end;
      }
      it = pieces.erase(it);
    }
    pieces.emplace(start, std::move(merged));
    // Only the new bytes can raise the size; the pieces merged in already lay within it.
    size = std::max(size, offset + static_cast<int64_t>(n));
  }

  void Truncate(int64_t length) {
    // Never raised again here, so bytes cut off do not come back when the file grows later.
    base_size = std::min(base_size, length);
    for (auto it = pieces.lower_bound(length); it != pieces.end();) it = pieces.erase(it);
    if (!pieces.empty()) {
      auto last = std::prev(pieces.end());
      int64_t end = last->first + static_cast<int64_t>(last->second.size());
      // Pieces starting at or past length are gone by now, so only the last can cross it, and the
      // length left to it is above zero.
      if (end > length) last->second.resize(static_cast<size_t>(length - last->first));
    }
    // Bytes past the old end read as zeros, as on a real file.
    size = length;
  }
};

namespace {

// A handle that refers to a State and holds no bytes of its own, so the OverlayDisk must outlive
// it. Changes stay in the State after Close, where a later Open finds them.
class OverlayFile : public File {
 public:
  explicit OverlayFile(OverlayDisk::State& state) : state_(state) {}
  int Size(int64_t* size) override {
    *size = state_.size;
    return kDosOk;
  }
  int Read(int64_t offset, void* buffer, size_t n, size_t* done) override {
    return state_.Read(offset, static_cast<char*>(buffer), n, done);
  }
  int Write(int64_t offset, const void* data, size_t n) override {
    // State::Write does not check the offset, so a negative one has to stop here.
    if (offset < 0) return kWriteFault;
    state_.Write(offset, static_cast<const char*>(data), n);
    return kDosOk;
  }
  int Truncate(int64_t length) override {
    if (length < 0) return kWriteFault;
    state_.Truncate(length);
    return kDosOk;
  }
  // The file below, which this one shows as changed.
  std::optional<FileIdentity> Identity() override {
    return state_.below ? state_.below->Identity() : std::nullopt;
  }
  // Nothing of a dry run reaches the disk, so there is nothing to sync.
  int Sync() override { return kDosOk; }
  int Close() override { return kDosOk; }

 private:
  OverlayDisk::State& state_;
};

}  // namespace

OverlayDisk::OverlayDisk(DiskInterface& below) : below_(below) {}
OverlayDisk::~OverlayDisk() = default;

std::string OverlayDisk::Key(const std::string& path) {
  // The host path names one file however the program spelt it, a file this
  // run created included (names are matched regardless of case, as DOS
  // does); a disk without host paths falls back on the path as formed.
  std::optional<std::string> native = below_.MappedPath(path);
  std::string key = native ? *native : path;
  for (char& c : key) {
    // Without a host path, data\a.msg and DATA/A.MSG still share one State.
    c = c == '\\' ? '/' : AsciiUpper(c);
  }
  return key;
}

// Null means the run has no State for the file and the disk below answers. A removed file does
// have one, so callers must test removed themselves.
OverlayDisk::State* OverlayDisk::Find(const std::string& path) {
  // Spares the mapping of the path while nothing has changed.
  if (states_.empty()) return nullptr;
  auto it = states_.find(Key(path));
  return it == states_.end() ? nullptr : it->second.get();
}

std::optional<FoundFile> OverlayDisk::FindFile(const std::string& path) {
  State* state = Find(path);
  if (state == nullptr) return below_.FindFile(path);
  if (state->removed) return std::nullopt;
  FoundFile found;
  // The size field takes 32 bits, so a longer file is shown as INT32_MAX instead of wrapping.
  found.size = static_cast<int32_t>(std::min<int64_t>(state->size, INT32_MAX));
  // A file written now would carry today's stamp.
  found.dos_stamp = DosStampFromTime(std::time(nullptr));
  return found;
}

// Reads of a file without a State go straight below. Other opens find or build the State, apply
// the mode to it and return a handle on it.
int OverlayDisk::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  State* state = Find(path);
  if (state == nullptr && mode == OpenMode::kRead) return below_.Open(path, mode, file);

  if (state == nullptr) {
    // First change to this file: open it below the way the run would, so
    // that it fails the same, and keep that file to read from.
    auto fresh = std::make_unique<State>();
    fresh->path = path;
    fresh->native_path = below_.MappedPath(path);
    std::unique_ptr<File> below;
    // A create is tried as an open: it must not empty the file below. A
    // missing file with its directory there is one the create would make.
    bool creates = mode == OpenMode::kCreate || mode == OpenMode::kCreateOrAppend ||
                   mode == OpenMode::kCreateNew;
    int error = below_.Open(path, creates ? OpenMode::kReadWrite : mode, &below);
    // A name that is there but does not open, such as a directory, must also count as existing.
    if (mode == OpenMode::kCreateNew &&
        (error == kDosOk || below_.KindOf(path) != EntryKind::kNone))
      return kFileExists;
    if (error == kFileNotFound && creates) {
      fresh->existed = false;
    } else if (error != kDosOk) {
      return error;
    } else {
      fresh->existed = true;
      int64_t size = 0;
      error = below->Size(&size);
      if (error != kDosOk) return error;
      fresh->original_size = fresh->base_size = fresh->size = size;
      fresh->below = std::move(below);
    }
    // Registered only once the checks have passed, so a failed first open leaves no State behind.
    state = fresh.get();
    order_.push_back(state);
    states_.emplace(Key(path), std::move(fresh));
  } else if (mode == OpenMode::kCreateNew && !state->removed) {
    return kFileExists;
  } else if (state->removed && mode != OpenMode::kCreate && mode != OpenMode::kCreateOrAppend &&
             mode != OpenMode::kCreateNew) {
    return kFileNotFound;
  }

  // kCreateOrAppend keeps the content of a file that still shows, and starts empty only after a
  // removal. existed and original_size are left alone, since Changes needs them to tell a replaced
  // file from a new one.
  if (mode == OpenMode::kCreate || mode == OpenMode::kCreateNew ||
      (mode == OpenMode::kCreateOrAppend && state->removed)) {
    state->removed = false;
    state->replaced = true;
    // This is what hides the old bytes, even while below stays open.
    state->base_size = 0;
    state->size = 0;
    state->pieces.clear();
  }
  *file = std::make_unique<OverlayFile>(*state);
  return kDosOk;
}

// Succeeds for a file that is not there either. A file not touched before is not opened, so its
// original_size stays 0.
int OverlayDisk::Remove(const std::string& path) {
  State* state = Find(path);
  if (state == nullptr) {
    if (!below_.FindFile(path)) return kDosOk;
    auto fresh = std::make_unique<State>();
    fresh->path = path;
    fresh->native_path = below_.MappedPath(path);
    fresh->existed = true;
    state = fresh.get();
    order_.push_back(state);
    states_.emplace(Key(path), std::move(fresh));
  }
  state->removed = true;
  state->pieces.clear();
  // Lets go of the file below; with base_size at 0 nothing would read from it.
  state->below.reset();
  state->base_size = state->size = 0;
  return kDosOk;
}

std::optional<std::string> OverlayDisk::NativePath(const std::string& path) {
  State* state = Find(path);
  // The host has no file that matches what the run sees: it was removed, or exists only in this
  // overlay. A changed file still gives its host path, where the old bytes are.
  if (state != nullptr && (state->removed || !state->existed)) return std::nullopt;
  return below_.NativePath(path);
}

// Takes the listing from below and corrects it by each State in this directory: removed files go,
// new ones are added, and the rest get their present size and stamp.
int OverlayDisk::ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) {
  int error = below_.ListDirectory(dir_path, entries);
  if (error != kDosOk || order_.empty()) return error;
  std::optional<std::string> dir = below_.MappedPath(dir_path);
  if (!dir) return error;
  while (dir->size() > 1 && dir->back() == '/') dir->pop_back();
  for (State* state : order_) {
    if (!state->native_path) continue;
    size_t slash = state->native_path->rfind('/');
    // The part before the last slash must equal the directory, so files in its subdirectories are
    // left out.
    if (slash == std::string::npos || state->native_path->substr(0, slash) != *dir) continue;
    std::string name = state->native_path->substr(slash + 1);
    auto it = std::find_if(entries->begin(), entries->end(),
                           [&name](const DirectoryEntry& entry) { return entry.name == name; });
    if (state->removed) {
      if (it != entries->end()) entries->erase(it);
      continue;
    }
    if (it == entries->end()) it = entries->insert(entries->end(), DirectoryEntry{name, {}});
    // Goes through FindFile, so a listing and a direct lookup give the same answer.
    if (std::optional<FoundFile> found = FindFile(state->path)) it->found = *found;
  }
  return kDosOk;
}

int OverlayDisk::ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) {
  int error = below_.ListEntries(dir_path, entries);
  if (error != kDosOk || order_.empty()) return error;
  // The files as this run left them, from the listing that knows of them.
  std::vector<DirectoryEntry> files;
  error = ListDirectory(dir_path, &files);
  if (error != kDosOk) return error;
  // Only files are dropped, because the file listing says nothing about other kinds of entry.
  std::erase_if(*entries, [&files](const ListedEntry& entry) {
    return entry.kind == ListedEntry::Kind::kFile &&
           std::none_of(files.begin(), files.end(),
                        [&entry](const DirectoryEntry& file) { return file.name == entry.name; });
  });
  for (DirectoryEntry& file : files) {
    // Names already listed stay as they are, so a changed file is not listed twice.
    if (std::none_of(entries->begin(), entries->end(),
                     [&file](const ListedEntry& entry) { return entry.name == file.name; })) {
      ListedEntry entry;
      entry.name = std::move(file.name);
      entries->push_back(std::move(entry));
    }
  }
  return kDosOk;
}

EntryKind OverlayDisk::KindOf(const std::string& path) {
  std::string key = Key(path);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  // Asked first, as the disk below does not know these directories. Their keys carry no trailing
  // slash, hence the trimming here and in MakeDirectory.
  if (made_directories_.count(key) > 0) return EntryKind::kDirectory;
  State* state = Find(path);
  if (state == nullptr) return below_.KindOf(path);
  return state->removed ? EntryKind::kNone : EntryKind::kFile;
}

// Only records the directory. A second call finds it through KindOf and succeeds with *made false.
int OverlayDisk::MakeDirectory(const std::string& path, bool* made) {
  *made = false;
  EntryKind kind = KindOf(path);
  if (kind == EntryKind::kDirectory) return kDosOk;
  if (kind != EntryKind::kNone) return kAccessDenied;
  std::string key = Key(path);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  Change change;
  change.kind = Change::kMadeDirectory;
  change.path = path;
  change.native_path = below_.MappedPath(path);
  made_directories_.emplace(key, std::move(change));
  *made = true;
  return kDosOk;
}

int OverlayDisk::ListFileNames(const std::string& dir_path,
                               const std::function<void(std::string_view)>& visit) {
  // The listing below knows nothing of the run's changes, so it is used only while there are none.
  if (order_.empty() && made_directories_.empty()) return below_.ListFileNames(dir_path, visit);
  return DiskInterface::ListFileNames(dir_path, visit);
}

// Lists the directories made, then the files in order of first touch. It reads the old bytes from
// below to compare them, so its cost grows with what was written.
std::vector<OverlayDisk::Change> OverlayDisk::Changes() {
  std::vector<Change> changes;
  for (const auto& [key, change] : made_directories_) changes.push_back(change);
  for (State* state : order_) {
    Change change;
    change.path = state->path;
    change.native_path = state->native_path;
    change.original_size = state->original_size;
    change.final_size = state->size;
    if (state->removed) {
      // Created and deleted within the run: the disk would never show it.
      if (!state->existed) continue;
      change.kind = Change::kDeleted;
    } else if (!state->existed) {
      change.kind = Change::kCreated;
    } else if (state->replaced) {
      change.kind = Change::kReplaced;
    } else {
      change.kind = Change::kModified;
      // Compare each written piece inside the original bytes with them.
      std::string old_bytes;
      for (const auto& [offset, bytes] : state->pieces) {
        if (offset >= state->original_size) continue;
        // Only the part over original bytes is compared: with an original size of 10, a piece of 4
        // bytes at 8 is compared for 2. The growth shows in final_size.
        size_t length = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(bytes.size()), state->original_size - offset));
        old_bytes.assign(length, '\0');
        size_t got = 0;
        if (state->below) state->below->Read(offset, old_bytes.data(), length, &got);
        // Collects runs of differing bytes as half-open ranges: old "abcd" and new "aXYd" at
        // offset 100 give [101, 103). Bytes that could not be read from below count as changed.
        for (size_t i = 0; i < length;) {
          if (i < got && old_bytes[i] == bytes[i]) {
            ++i;
            continue;
          }
          size_t from = i;
          while (i < length && !(i < got && old_bytes[i] == bytes[i])) ++i;
          int64_t start = offset + static_cast<int64_t>(from);
          int64_t stop = offset + static_cast<int64_t>(i);
          if (!change.changed.empty() && change.changed.back().second == start) {
            change.changed.back().second = stop;
          } else {
            change.changed.emplace_back(start, stop);
          }
        }
      }
      // Opening a file to write, or writing the same bytes back, is no change to report.
      if (change.changed.empty() && change.final_size == change.original_size) continue;
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

// Finds or builds the State for Rename, opening the file below for reading only. Null means its
// size could not be read.
OverlayDisk::State* OverlayDisk::Touch(const std::string& path) {
  if (State* state = Find(path)) return state;
  auto fresh = std::make_unique<State>();
  fresh->path = path;
  fresh->native_path = below_.MappedPath(path);
  std::unique_ptr<File> below;
  if (below_.Open(path, OpenMode::kRead, &below) == kDosOk) {
    int64_t size = 0;
    if (below->Size(&size) != kDosOk) return nullptr;
    fresh->existed = true;
    fresh->original_size = fresh->base_size = fresh->size = size;
    fresh->below = std::move(below);
  }
  State* state = fresh.get();
  order_.push_back(state);
  states_.emplace(Key(path), std::move(fresh));
  return state;
}

int OverlayDisk::Rename(const std::string& from, const std::string& to) {
  State* source = Touch(from);
  if (source == nullptr || source->removed || (!source->existed && !source->replaced))
    return kFileNotFound;
  State* target = Touch(to);
  if (target == nullptr) return kAccessDenied;
  // Must come before the moves below, which would otherwise empty the file and mark it removed.
  if (target == source) return kDosOk;
  // The target now shows what the source showed; the source is gone.
  target->removed = false;
  // The bytes no longer come from the target's own old file, so Changes must not compare them with
  // it. existed and original_size stay the target's, which makes it kReplaced if it was there
  // before and kCreated if not.
  target->replaced = true;
  // The source's lower file moves along with its base_size and pieces, since the three together
  // make up the content; nothing is copied.
  target->below = std::move(source->below);
  target->base_size = source->base_size;
  target->size = source->size;
  target->pieces = std::move(source->pieces);
  // Changes reports the source as deleted if it was on the disk below, and leaves it out if the
  // run had created it.
  source->removed = true;
  source->pieces.clear();
  source->base_size = source->size = 0;
  return kDosOk;
}

}  // namespace qfx
