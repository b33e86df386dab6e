#include "commands/move.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "commands/area.h"
#include "commands/command_words.h"
#include "commands/usage_error.h"
#include "platform/dos_error.h"
#include "platform/run_error.h"
#include "store/dir_file.h"
#include "store/dir_tail_journal.h"
#include "store/name_patterns.h"
#include "store/redo_journal.h"
#include "store/text.h"

namespace qfx {

namespace {

constexpr LongOption kMoveOptions[] = {{"to", true}, {"replace", false}};

// A name as records are found by it, upper-cased, in a fixed place: an
// area of 32,767 records is looked through in little memory.
using NameKey = std::array<char, FileEntry::kNameRoom>;

// nullopt for a name no record can have.
std::optional<NameKey> KeyOf(std::string_view name) {
  if (name.size() > FileEntry::kNameRoom) return std::nullopt;
  NameKey key{};
  std::string upper = UpperCase(name);
  std::copy(upper.begin(), upper.end(), key.begin());
  return key;
}

// What each name of a directory is, sorted by name.
class DirectoryNames {
 public:
  void Read(DiskInterface& disk, const std::string& dir) {
    std::vector<ListedEntry> entries;
    int error = disk.ListEntries(dir, &entries);
    // A directory that is not there holds nothing.
    if (error == kPathNotFound || error == kFileNotFound) return;
    if (error != kDosOk) Fail(error, "list", dir);
    for (const ListedEntry& entry : entries) {
      if (std::optional<NameKey> key = KeyOf(entry.name)) kinds_.emplace_back(*key, entry.kind);
    }
    std::sort(kinds_.begin(), kinds_.end());
  }
  // nullopt when no entry has the name.
  std::optional<ListedEntry::Kind> Find(const NameKey& key) const {
    auto it = std::lower_bound(kinds_.begin(), kinds_.end(), key,
                               [](const auto& entry, const NameKey& k) { return entry.first < k; });
    if (it == kinds_.end() || it->first != key) return std::nullopt;
    return it->second;
  }

 private:
  std::vector<std::pair<NameKey, ListedEntry::Kind>> kinds_;
};

// A record that moves.
struct Moving {
  int32_t record = 0;
  std::string name;
  bool has_file = false;
  bool replaces = false;  // a record or a file of its name in the other area
};

class Mover {
 public:
  Mover(Session& session, Area from, Area to, bool replace)
      : session_(session), from_(std::move(from)), to_(std::move(to)), replace_(replace) {}

  // Moves what the names match; returns the run's status.
  int Run(NamePatterns& names) {
    DiskInterface& disk = session_.board.disk;
    DirFile from(disk, from_.dir_file_path, session_.board.mode, LockKind::kExclusive);
    DirFile to(disk, to_.dir_file_path, session_.board.mode, LockKind::kExclusive);
    int32_t from_count = from.EntryCount();
    int32_t to_count = to.EntryCount();
    int64_t from_size = from_count * kRecord + from.TrailingBytes();
    int64_t to_size = to_count * kRecord + to.TrailingBytes();

    std::vector<int32_t> picked;
    for (int32_t n = 0; n < from_count; ++n) {
      if (names.Matches(RecordName(from.RecordBytes(n)))) picked.push_back(n);
    }
    std::vector<bool> again = NamedAgain(from, picked);
    if (!picked.empty()) {
      from_entries_.Read(disk, from_.full_path);
      to_entries_.Read(disk, to_.full_path);
    }
    std::vector<Moving> moving;
    for (size_t i = 0; i < picked.size(); ++i) {
      std::string name(RecordName(from.RecordBytes(picked[i])));
      if (again[i]) {
        Refuse(name, "another record of that name moves already");
        continue;
      }
      if (std::optional<Moving> move = Check(to, to_count, picked[i], name))
        moving.push_back(std::move(*move));
    }
    for (const std::string& name : names.Unmatched()) {
      session_.run.diagnostics.Warning("no record " + name + " in area " + from_.name);
      status_ = 1;
    }
    if (moving.empty()) {
      from.Close();
      to.Close();
      return status_;
    }
    // Every record of the other area of a name replaced goes, in one pass.
    std::sort(replaced_names_.begin(), replaced_names_.end());
    std::vector<int32_t> replaced;
    for (int32_t n = 0; !replaced_names_.empty() && n < to_count; ++n) {
      std::optional<NameKey> key = KeyOf(RecordName(to.RecordBytes(n)));
      if (key && std::binary_search(replaced_names_.begin(), replaced_names_.end(), *key))
        replaced.push_back(n);
    }

    JournalWriter journal(disk, session_.board.settings);
    for (const Moving& move : moving) {
      if (move.has_file) journal.MoveFile(AreaFileMove{from_.name, move.name, to_.name, move.name});
    }
    // The other area: its records from the first that goes, those that
    // stay, then the ones that come.
    int32_t first = replaced.empty() ? to_count : replaced.front();
    std::vector<TailRecord> tail;
    for (int32_t n = first; n < to_count; ++n) {
      if (!std::binary_search(replaced.begin(), replaced.end(), n)) tail.push_back({&to, n, false});
    }
    for (const Moving& move : moving) tail.push_back({&from, move.record, !move.has_file});
    JournalDirTail(journal, DirName(to_), first, tail, to_size);
    // This area: the records after the first that goes, shifted down.
    tail.clear();
    for (size_t i = 0, n = static_cast<size_t>(moving.front().record);
         n < static_cast<size_t>(from_count); ++n) {
      if (i < moving.size() && moving[i].record == static_cast<int32_t>(n)) {
        ++i;
        continue;
      }
      tail.push_back({&from, static_cast<int32_t>(n), false});
    }
    JournalDirTail(journal, DirName(from_), moving.front().record, tail, from_size);
    const JournalPlan& plan = journal.Commit();

    // From here on the journal holds the move: a failure leaves it for the
    // next run to finish. The replay locks each file anew.
    from.Close();
    to.Close();
    JournalReplay replay =
        ApplyJournal(disk, session_.board.settings, journal.file(), journal.path(), plan);
    if (!replay.abandoned.empty()) {
      session_.run.diagnostics.Error("move: " + replay.abandoned + "; nothing was moved");
      return 1;
    }
    RemoveJournal(disk, session_.board.settings);
    for (const Moving& move : moving) Say(move);
    return status_;
  }

 private:
  static constexpr auto kRecord = static_cast<int64_t>(FileEntry::kSize);

  static std::string DirName(const Area& area) { return area.name + ".DIR"; }

  // For each record picked, whether one picked before it has its name (in
  // any case): both cannot be in one area under one name.
  static std::vector<bool> NamedAgain(DirFile& file, const std::vector<int32_t>& picked) {
    std::vector<std::pair<NameKey, size_t>> names;
    names.reserve(picked.size());
    for (size_t i = 0; i < picked.size(); ++i) {
      // A record's name is never longer than its field.
      names.emplace_back(*KeyOf(RecordName(file.RecordBytes(picked[i]))), i);
    }
    std::sort(names.begin(), names.end());
    std::vector<bool> again(picked.size(), false);
    for (size_t i = 1; i < names.size(); ++i) {
      if (names[i].first == names[i - 1].first) again[names[i].second] = true;
    }
    return again;
  }

  // Whether record n of this area can move, and how; nullopt, said, when not.
  std::optional<Moving> Check(DirFile& to, int32_t to_count, int32_t n, const std::string& name) {
    Moving move{n, name, false, false};
    std::string upper = UpperCase(name);
    NameKey key = *KeyOf(name);
    std::optional<ListedEntry::Kind> source = from_entries_.Find(key);
    if (source && *source != ListedEntry::Kind::kFile)
      return Refuse(name, "its file is no regular file");
    move.has_file = source.has_value();
    int32_t slot = to.FindEntrySlot(upper);
    bool record_there = slot < to_count;
    bool file_there = to_entries_.Find(key).has_value();
    if ((record_there || file_there) && !replace_) {
      return Refuse(name, std::string("area ") + to_.name + " has a " +
                              (record_there ? "record" : "file") +
                              " of that name (--replace replaces it)");
    }
    // A file there would be taken for the record's own.
    if (file_there && !move.has_file)
      return Refuse(name, "its file is missing and area " + to_.name + " has a file of that name");
    if (record_there) replaced_names_.push_back(key);
    move.replaces = record_there || file_there;
    return move;
  }

  std::nullopt_t Refuse(const std::string& name, const std::string& why) {
    session_.run.diagnostics.Error("move: " + from_.name + " " + name + ": " + why + "; not moved");
    status_ = 1;
    return std::nullopt;
  }

  void Say(const Moving& move) {
    Console& out = session_.run.console;
    out.Write(from_.name);
    out.Write(' ');
    out.Write(move.name);
    out.Write(": moved to ");
    out.Write(to_.name);
    if (!move.has_file) out.Write(" (its file is missing: flagged Offline)");
    if (move.replaces) out.Write(" (replacing the one there)");
    out.EndLine();
  }

  Session& session_;
  Area from_;
  Area to_;
  bool replace_;
  DirectoryNames from_entries_;
  DirectoryNames to_entries_;
  std::vector<NameKey> replaced_names_;  // of the other area's records that go
  int status_ = 0;
};

}  // namespace

void MoveCommand(Session& session) {
  CommandWords words = ReadCommandWords(session, kMoveOptions);
  std::optional<std::string> to_name;
  bool replace = false;
  for (const CommandWords::Given& given : words.options) {
    if (given.name == "to") {
      if (given.value.empty()) UsageError(session, "--to needs an area name");
      to_name = given.value;
    } else {
      replace = true;
    }
  }
  if (!to_name) UsageError(session, "give the area to move to with --to=AREA");
  std::vector<std::string> names = ReadRecordNames(session, words);
  std::optional<Area> from = FindNamedArea(session, words.operands[0], UnknownArea::kPassOver);
  std::optional<Area> to = FindNamedArea(session, *to_name, UnknownArea::kPassOver);
  if (!from || !to) throw RunExit(1);
  if (from->number == to->number || from->dir_file_path == to->dir_file_path)
    UsageError(session, "--to names area " + to->name + ", the one the records are in");
  for (const Area* area : {&*from, &*to}) {
    if (!IsJournalDirName(area->name + ".DIR")) {
      session.run.diagnostics.Error("move: area " + area->name +
                                    " has no plain DOS name, so its records cannot be moved");
      throw RunExit(1);
    }
  }
  NamePatterns patterns(std::move(names));
  int status = Mover(session, std::move(*from), std::move(*to), replace).Run(patterns);
  if (status != 0) throw RunExit(status);
}

}  // namespace qfx
