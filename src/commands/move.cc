#include "commands/move.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/area.h"
#include "commands/command_words.h"
#include "commands/usage_error.h"
#include "platform/dos_error.h"
#include "platform/run_error.h"
#include "store/dir_file.h"
#include "store/dir_tail_journal.h"
#include "store/name_wildcards.h"
#include "store/redo_journal.h"
#include "store/text.h"

namespace qfx {

namespace {

constexpr LongOption kMoveOptions[] = {{"to", true}, {"replace", false}};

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
  int Run(NameWildcards& names) {
    DiskInterface& disk = session_.board.disk;
    DirFile from(disk, from_.dir_file_path, session_.board.mode, LockKind::kExclusive);
    DirFile to(disk, to_.dir_file_path, session_.board.mode, LockKind::kExclusive);
    int32_t from_count = from.EntryCount();
    int32_t to_count = to.EntryCount();
    int64_t from_size = from_count * kRecord + from.TrailingBytes();
    int64_t to_size = to_count * kRecord + to.TrailingBytes();

    std::vector<int32_t> picked;
    for (int32_t n = 0; n < from_count; ++n) {
      if (names.Match(RecordName(from.RecordBytes(n)))) picked.push_back(n);
    }
    std::vector<bool> again = NamedAgain(from, picked);
    if (!picked.empty()) {
      from_entries_ = EntriesOf(from_);
      to_entries_ = EntriesOf(to_);
    }
    std::vector<Moving> moving;
    std::vector<int32_t> replaced;  // records of the other area that go
    for (size_t i = 0; i < picked.size(); ++i) {
      std::string name(RecordName(from.RecordBytes(picked[i])));
      if (again[i]) {
        Refuse(name, "another record of that name moves already");
        continue;
      }
      if (std::optional<Moving> move = Check(to, to_count, picked[i], name, replaced))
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
    std::sort(replaced.begin(), replaced.end());
    replaced.erase(std::unique(replaced.begin(), replaced.end()), replaced.end());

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
    std::vector<std::pair<std::string, size_t>> names;
    names.reserve(picked.size());
    for (size_t i = 0; i < picked.size(); ++i)
      names.emplace_back(UpperCase(RecordName(file.RecordBytes(picked[i]))), i);
    std::sort(names.begin(), names.end());
    std::vector<bool> again(picked.size(), false);
    for (size_t i = 1; i < names.size(); ++i) {
      if (names[i].first == names[i - 1].first) again[names[i].second] = true;
    }
    return again;
  }

  // What each name of an area's directory is, by its upper-cased name: read
  // once, not looked up for every record. A directory that is not there
  // holds nothing.
  std::unordered_map<std::string, ListedEntry::Kind> EntriesOf(const Area& area) {
    std::vector<ListedEntry> entries;
    int error = session_.board.disk.ListEntries(area.full_path, &entries);
    std::unordered_map<std::string, ListedEntry::Kind> kinds;
    if (error == kPathNotFound || error == kFileNotFound) return kinds;
    if (error != kDosOk) Fail(error, "list", area.full_path);
    for (ListedEntry& entry : entries) kinds.emplace(UpperCase(entry.name), entry.kind);
    return kinds;
  }

  // Whether record n of this area can move, and how; nullopt, said, when not.
  std::optional<Moving> Check(DirFile& to, int32_t to_count, int32_t n, const std::string& name,
                              std::vector<int32_t>& replaced) {
    Moving move{n, name, false, false};
    std::string upper = UpperCase(name);
    auto source = from_entries_.find(upper);
    if (source != from_entries_.end() && source->second != ListedEntry::Kind::kFile)
      return Refuse(name, "its file is no regular file");
    move.has_file = source != from_entries_.end();
    int32_t slot = to.FindEntrySlot(upper);
    bool record_there = slot < to_count;
    bool file_there = to_entries_.count(upper) > 0;
    if ((record_there || file_there) && !replace_) {
      return Refuse(name, std::string("area ") + to_.name + " has a " +
                              (record_there ? "record" : "file") +
                              " of that name (--replace replaces it)");
    }
    // A file there would be taken for the record's own.
    if (file_there && !move.has_file)
      return Refuse(name, "its file is missing and area " + to_.name + " has a file of that name");
    for (int32_t k = slot; k < to_count; ++k) {
      if (k == slot || UpperCase(RecordName(to.RecordBytes(k))) == upper) replaced.push_back(k);
    }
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
  std::unordered_map<std::string, ListedEntry::Kind> from_entries_;
  std::unordered_map<std::string, ListedEntry::Kind> to_entries_;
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
  if (words.operands.size() < 2) UsageError(session, "give AREA and at least one NAME");
  std::vector<std::string> names;
  for (size_t i = 1; i < words.operands.size(); ++i) {
    const std::string& name = words.operands[i];
    if (const char* why = RefusedWildcardReason(name)) UsageError(session, name + ": " + why);
    names.push_back(UpperCase(name));
  }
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
  NameWildcards wildcards(std::move(names));
  int status = Mover(session, std::move(*from), std::move(*to), replace).Run(wildcards);
  if (status != 0) throw RunExit(status);
}

}  // namespace qfx
