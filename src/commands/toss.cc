#include "commands/toss.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "commands/area.h"
#include "commands/area_pass.h"
#include "commands/bad_folder.h"
#include "commands/command_words.h"
#include "commands/extract.h"
#include "commands/import.h"
#include "commands/record_removal.h"
#include "commands/tic.h"
#include "commands/tic_config.h"
#include "commands/upload_gate.h"
#include "commands/upload_policy.h"
#include "commands/usage_error.h"
#include "platform/ascii.h"
#include "platform/checked_file.h"
#include "platform/crc32.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file_move.h"
#include "platform/interrupt.h"
#include "platform/run_error.h"
#include "present/announcement.h"
#include "store/area_catalogue.h"
#include "store/area_files.h"
#include "store/board_lock.h"
#include "store/day_number.h"
#include "store/dos_text.h"
#include "store/text.h"

namespace qfx {

namespace {

constexpr const char* kConfigName = "QFX-TIC.CFG";
// Held while a toss works, so that two never take the same TIC. Its name
// is no DOS 8.3 name, so no TIC can name it as its file.
constexpr const char* kLockName = "qfx-toss.lock";
// The TICs whose files go into one area at a time, with one sync of each
// directory and of the records for all of them; their long descriptions
// are held until then.
constexpr size_t kBatchMost = 2048;
constexpr size_t kBatchTextMost = 1 << 20;

struct TossOptions {
  std::optional<std::string> inbound;
  std::string config = kConfigName;
  std::vector<std::string> areas;
};

TossOptions ParseTossOptions(Session& session) {
  static constexpr LongOption kKnown[] = {{"inbound", true}, {"config", true}};
  CommandWords words = ReadCommandWords(session, kKnown);
  TossOptions options;
  for (const CommandWords::Given& given : words.options) {
    if (given.value.empty()) UsageError(session, "--" + given.name + " needs a path");
    if (given.name == "inbound") {
      options.inbound = given.value;
    } else {
      options.config = given.value;
    }
  }
  options.areas = std::move(words.operands);
  return options;
}

// A directory as the prefix its names are joined to.
std::string DirPrefix(std::string dir) {
  if (dir.back() == '/' || dir.back() == '\\') return dir;
  bool dos = dir.find('\\') != std::string::npos && dir.find('/') == std::string::npos;
  return dir + (dos ? '\\' : '/');
}

bool IsTicName(std::string_view name) {
  return name.size() > 4 && UpperCaseAscii(name.substr(name.size() - 4)) == ".TIC";
}

// Minutes since day 0 of a DOS stamp and of the clock, both in local time.
int64_t StampMinutes(uint32_t stamp) {
  uint32_t date = stamp >> 16;
  uint32_t time = stamp & 0xFFFF;
  int64_t day = DayFromDate(static_cast<int32_t>((date >> 5) & 15), static_cast<int32_t>(date & 31),
                            static_cast<int32_t>(1980 + (date >> 9)));
  return day * 1440 + (time >> 11) * 60 + ((time >> 5) & 63);
}

int64_t NowMinutes(Clock& clock) {
  CivilTime now = clock.Now();
  int64_t day = DayFromDate(now.date.month, now.date.day, now.date.year);
  return day * 1440 + now.hour * 60 + now.minute;
}

std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The long description of Ldesc lines, by the rules of any stored text.
VerboseText LongText(const Tic& tic) {
  std::string text;
  for (const std::string& line : tic.long_lines) text += line + "\r\n";
  DosTextReader lines(text);
  return ComposeVerboseText(lines);
}

// Whether a record is the one a toss cut short made already: all it
// takes from the file and the TIC is there.
bool SameUpload(const FileEntry& have, const FileEntry& made) {
  return UpperCase(have.name) == made.name && have.size == made.size &&
         have.file_day == made.file_day && have.description == made.description &&
         have.uploader_number == made.uploader_number && have.uploader_name == made.uploader_name;
}

// One TIC of the inbound, as far as it has been judged.
struct Ticket {
  std::string tic_name;  // on disk, in the inbound
  uint32_t tic_stamp = 0;
  Tic tic;
  std::string name;          // the record's: File, upper-cased
  std::string inbound_name;  // its file's name on disk in the inbound; empty when not there
  FoundFile file;            // what the inbound's listing gave for it
  const TicAreaLine* line = nullptr;
  const Area* area = nullptr;
  // Its file is no longer in the inbound but in its area: a toss that was
  // cut short, to finish.
  bool finishing = false;
  bool name_free = false;  // the area has no file of its name, in any case
  size_t report = 0;       // its line in the queue
};

// An area of an AREA line as the catalogue has it, once a run.
struct KnownArea {
  std::optional<Area> area;
  bool has_dir_file = false;
};

class Tosser {
 public:
  // `only`, when given, names the areas whose TICs are tossed.
  Tosser(Session& session, TossConfig config, std::string inbound,
         std::optional<std::set<std::string>> only)
      : session_(session),
        announcement_(session.board.disk, session.board.verbose),
        gate_(session),
        config_(std::move(config)),
        inbound_(std::move(inbound)),
        only_(std::move(only)),
        bad_(session, DirPrefix(config_.bad.empty() ? inbound_ + "bad" : config_.bad)) {}

  // Every TIC of the inbound, oldest first; returns how many went to BAD.
  int32_t Run() {
    bool announce = std::any_of(config_.areas.begin(), config_.areas.end(),
                                [](const TicAreaLine& line) { return line.announce; });
    if (announce) announcement_.StartAnnouncement();
    ListInbound();
    for (const DirectoryEntry& tic : tics_) {
      // A signal ends the run here, between two TICs; a batch not yet
      // flushed has changed nothing.
      CheckInterrupt();
      Judge(tic);
    }
    Flush();
    Console& out = session_.run.console;
    out.Number(tossed_);
    out.Write(" files tossed, ");
    out.Number(held_);
    out.Write(" held, ");
    out.Number(bad_count_);
    out.Line(" bad");
    if (announce) announcement_.DiscardEmptyAnnouncement();
    return bad_count_;
  }

 private:
  void ListInbound() {
    std::vector<DirectoryEntry> entries;
    int error = session_.board.disk.ListDirectory(inbound_, &entries);
    if (error != kDosOk) Fail(error, "list", inbound_);
    for (DirectoryEntry& entry : entries) {
      if (IsTicName(entry.name)) tics_.push_back(entry);
      by_name_.emplace_back(UpperCase(entry.name), files_.size());
      files_.push_back(std::move(entry));
    }
    std::sort(by_name_.begin(), by_name_.end());
    std::sort(tics_.begin(), tics_.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
      if (a.found.dos_stamp != b.found.dos_stamp) return a.found.dos_stamp < b.found.dos_stamp;
      std::string upper_a = UpperCase(a.name), upper_b = UpperCase(b.name);
      if (upper_a != upper_b) return upper_a < upper_b;
      return a.name < b.name;
    });
  }

  // The inbound's file of a name, regardless of case: as written first,
  // else the first in byte order; nullptr when it is not there.
  const DirectoryEntry* InboundFile(const std::string& written) {
    const DirectoryEntry* best = nullptr;
    auto [first, last] = std::equal_range(
        by_name_.begin(), by_name_.end(), std::make_pair(UpperCase(written), size_t{0}),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = first; it != last; ++it) {
      const DirectoryEntry& entry = files_[it->second];
      if (gone_.count(entry.name)) continue;
      if (entry.name == written) return &entry;
      if (!best || entry.name < best->name) best = &entry;
    }
    return best;
  }

  const KnownArea& Resolve(const std::string& area_name) {
    std::unique_ptr<KnownArea>& known = areas_[area_name];
    if (!known) {
      known = std::make_unique<KnownArea>();
      known->area = LookUpArea(session_.board, area_name);
      known->has_dir_file = known->area && session_.board.disk.FindFile(known->area->dir_file_path);
    }
    return *known;
  }

  // The words of a report line go to the queue, which is printed in TIC
  // order once no batch holds a line back.
  void Say(std::string text) {
    queue_.push_back(std::move(text));
    if (batch_.empty()) PrintQueue();
  }

  void PrintQueue() {
    for (const std::string& line : queue_) session_.run.console.Line(line);
    queue_.clear();
  }

  // Puts the TIC, and its file when it is in the inbound, into BAD. A link
  // in the file's place is left where it is.
  std::string Bad(Ticket& t, const std::string& reason) {
    if (!t.inbound_name.empty() &&
        session_.board.disk.KindOfItself(JoinDosPath(inbound_, t.inbound_name)) != EntryKind::kFile)
      t.inbound_name.clear();
    bad_.Put(inbound_, t.tic_name, t.inbound_name, reason);
    if (!t.inbound_name.empty()) gone_.insert(t.inbound_name);
    ++bad_count_;
    std::string text = t.tic_name + ": bad: " + reason;
    session_.run.diagnostics.Warning(text);
    return text;
  }

  // A TIC whose file is not there, or not whole: it waits, until HOLD
  // hours from its arrival have gone by.
  std::string HeldOrBad(Ticket& t, const std::string& expired) {
    int64_t waited = NowMinutes(session_.run.clock) - StampMinutes(t.tic_stamp);
    if (waited >= int64_t{config_.hold_hours} * 60) {
      return Bad(t, expired + " (held " + std::to_string(config_.hold_hours) + " hours)");
    }
    ++held_;
    return t.tic_name + ": held: waiting for " + t.name;
  }

  bool Claimed(const std::string& name) const {
    return std::any_of(batch_.begin(), batch_.end(),
                       [&](const Ticket& t) { return t.name == name; });
  }

  // Reads the TIC, never through a link in its place, at most
  // kMaxTicBytes of it; a failure to open or read it ends the run.
  enum class TicRead { kRead, kLink, kTooLarge };
  TicRead ReadTicBytes(const std::string& path, std::string* bytes) {
    std::unique_ptr<File> file;
    int error = session_.board.disk.Open(path, OpenMode::kReadOwn, &file);
    if (error == kAccessDenied && session_.board.disk.KindOfItself(path) == EntryKind::kLink)
      return TicRead::kLink;
    if (error != kDosOk) Fail(error, "open", path);
    // Most TICs are a few hundred bytes: one read, and no measuring.
    constexpr size_t kPiece = 4096;
    size_t at = 0;
    for (;;) {
      bytes->resize(at + kPiece);
      size_t got = 0;
      error = file->Read(static_cast<int64_t>(at), bytes->data() + at, kPiece, &got);
      if (error != kDosOk) Fail(error, "read", path);
      at += got;
      if (at > kMaxTicBytes) return TicRead::kTooLarge;
      if (got < kPiece) break;
    }
    file->Close();
    bytes->resize(at);
    return TicRead::kRead;
  }

  // Steps 1 to 3 where they need no area's lock: the TIC, its file in the
  // inbound, the file's CRC-32 and size, the password, the area.
  void Judge(const DirectoryEntry& entry) {
    Ticket t;
    t.tic_name = entry.name;
    t.tic_stamp = entry.found.dos_stamp;
    std::string tic_path = JoinDosPath(inbound_, t.tic_name);
    std::string bytes;
    TicRead read = ReadTicBytes(tic_path, &bytes);
    if (read == TicRead::kLink) {
      session_.run.diagnostics.Warning(t.tic_name + ": passed over: a symbolic link, not a TIC");
      return;
    }
    std::string problem = read == TicRead::kRead
                              ? ReadTic(bytes, &t.tic)
                              : "larger than " + std::to_string(kMaxTicBytes / 1024) + " KiB";
    bytes = {};
    const TicAreaLine* line = config_.AreaOf(t.tic.area);
    // Areas named: the TICs of the others wait for another toss.
    if (only_ && (line == nullptr || !only_->count(line->area_name))) return;
    // Only a plain 8.3 name is ever looked up in the inbound.
    bool usable = !t.tic.file.empty() && ShortNameReason(t.tic.file) == nullptr;
    t.name = usable ? UpperCase(t.tic.file) : "";
    if (usable && (IsTicName(t.name) || IsBoardFileName(t.name))) {
      if (problem.empty()) problem = "File " + t.tic.file + " names a TIC or a file of the board";
      usable = false;
    }
    // A file a TIC of the batch takes is moved first, and then judged anew.
    if (usable && Claimed(t.name)) Flush();
    const DirectoryEntry* file = usable ? InboundFile(t.tic.file) : nullptr;
    if (file) {
      t.inbound_name = file->name;
      t.file = file->found;
    }
    if (!problem.empty()) return Say(Bad(t, problem));
    if (file == nullptr) return JudgeMissing(t, line);
    std::string path = JoinDosPath(inbound_, t.inbound_name);
    int64_t size = file->found.size;
    // A link tells the size of what it leads to: found out before the size
    // is held against the file (the open for the CRC-32 refuses it anyway).
    if (t.tic.size && size != *t.tic.size &&
        session_.board.disk.KindOfItself(path) == EntryKind::kLink)
      return Say(Bad(t, t.name + " in the inbound is a symbolic link"));
    // Still arriving: the mailer writes it before its TIC, or should.
    if (t.tic.size && size < *t.tic.size) {
      return Say(HeldOrBad(t, t.name + " never arrived whole: " + std::to_string(size) +
                                  " bytes, Size " + std::to_string(*t.tic.size)));
    }
    if (t.tic.size && size != *t.tic.size) {
      return Say(Bad(t, t.name + " is " + std::to_string(size) + " bytes, Size " +
                            std::to_string(*t.tic.size)));
    }
    uint32_t crc = 0;
    int error = FileCrc32(session_.board.disk, path, OpenMode::kReadOwn, &crc);
    if (error == kAccessDenied && session_.board.disk.KindOfItself(path) == EntryKind::kLink)
      return Say(Bad(t, t.name + " in the inbound is a symbolic link"));
    if (error != kDosOk) Fail(error, "open", path);
    if (crc != t.tic.crc) {
      return Say(
          Bad(t, "the CRC-32 of " + t.name + " is " + Hex8(crc) + ", Crc " + Hex8(t.tic.crc)));
    }
    if (const std::string* password = config_.PasswordOf(t.tic.from)) {
      if (t.tic.password.empty())
        return Say(Bad(t, "no Pw, and " + t.tic.from + " has a PASSWORD"));
      if (!EqualsIgnoringAsciiCase(*password, t.tic.password))
        return Say(Bad(t, "the Pw is not the PASSWORD of " + t.tic.from));
    }
    if (line == nullptr) return Say(Bad(t, "no AREA line for the tag " + t.tic.area));
    const KnownArea& known = Resolve(line->area_name);
    if (!known.area) {
      return Say(Bad(t, "the area " + line->area_name + " of the tag " + t.tic.area +
                            " is not in the catalogue"));
    }
    if (!known.has_dir_file)
      return Say(Bad(t, "the area " + line->area_name + " has no directory file"));
    t.line = line;
    t.area = &*known.area;
    // The checks an upload of add must pass (--check-command and the
    // others); what they refuse goes to BAD, not to a quarantine.
    UploadPolicy policy = PolicyFor(t);
    policy.checks.quarantine.reset();
    UploadVerdict verdict = gate_.Judge(policy, *t.area, t.name, path);
    if (verdict.kind != UploadVerdict::kAccept) {
      if (verdict.refused) return Say(Bad(t, verdict.why));
      session_.run.diagnostics.Warning(t.tic_name + ": " + t.name + " not checked: " + verdict.why);
      return Say(HeldOrBad(t, t.name + " could not be checked: " + verdict.why));
    }
    Enqueue(std::move(t));
  }

  // Step 2: the file is not in the inbound. Where its area holds a file
  // of its name, a toss may have moved it there and been cut short.
  void JudgeMissing(Ticket& t, const TicAreaLine* line) {
    if (line != nullptr) {
      const KnownArea& known = Resolve(line->area_name);
      if (known.area && known.has_dir_file &&
          session_.board.disk.KindOfItself(JoinDosPath(known.area->shown_path, t.name)) ==
              EntryKind::kFile) {
        t.line = line;
        t.area = &*known.area;
        t.finishing = true;
        return Enqueue(std::move(t));
      }
    }
    // Or one put it in BAD, and was cut short before its TIC followed.
    if (std::optional<BadFolder::Unfinished> left = bad_.FindUnfinished(t.tic_name, t.name)) {
      bad_.FinishPut(inbound_, t.tic_name, *left);
      ++bad_count_;
      std::string text = t.tic_name + ": bad: " + left->reason;
      session_.run.diagnostics.Warning(text);
      return Say(text);
    }
    Say(HeldOrBad(t, t.name + " never arrived"));
  }

  void Enqueue(Ticket t) {
    if (!batch_.empty() && (batch_.front().area != t.area || batch_.size() >= kBatchMost ||
                            batch_text_ + t.tic.long_bytes > kBatchTextMost))
      Flush();
    t.report = queue_.size();
    queue_.emplace_back();
    batch_text_ += t.tic.long_bytes;
    batch_.push_back(std::move(t));
  }

  // Step 3 under the area's lock: what the area holds of the name. Returns
  // the report of a TIC that is not tossed, or an empty string.
  std::string Decide(AreaPass& pass, Ticket& t, const std::set<std::string>& in_area) {
    t.name_free = !in_area.count(t.name);
    const Area& area = *t.area;
    std::string path = JoinDosPath(area.shown_path, t.name);
    // A name no file of the area has, in any case, needs no look: what
    // else may be there, a move will meet.
    EntryKind there = t.finishing || in_area.count(t.name) ? session_.board.disk.KindOfItself(path)
                                                           : EntryKind::kNone;
    if (there != EntryKind::kNone && there != EntryKind::kFile)
      return Bad(t, t.name + " in area " + area.name + " is not a file of its own");
    std::optional<uint32_t> present;
    if (there == EntryKind::kFile) present = FileCrc32(session_.board.disk, path);
    if (t.finishing) {
      if (present == t.tic.crc) return "";
      // Another file of the name: this one has not arrived.
      t.finishing = false;
      return HeldOrBad(t, t.name + " never arrived");
    }
    int32_t slot = pass.file().FindEntrySlot(t.name);
    bool recorded = slot < pass.file().EntryCount();
    if (recorded && present == t.tic.crc && RecordOfPresentFile(pass, slot, t, path))
      return Bad(t, "a duplicate of " + t.name + " in area " + area.name);
    // The same bytes with no record, or with the record of the file they
    // replace, are this file, moved in by a toss cut short before it wrote
    // the record.
    bool other = recorded || (present && *present != t.tic.crc);
    bool replaces = std::any_of(t.tic.replaces.begin(), t.tic.replaces.end(),
                                [&](const std::string& p) { return ReplacesMatches(p, t.name); });
    if (other && !t.line->replace && !replaces) {
      return Bad(t, "area " + area.name + " holds " + t.name +
                        " already, and neither /R nor a Replaces allows replacing it");
    }
    return "";
  }

  // Whether the record at `slot` is the one of the file at `path`, sent
  // again: its size, its date and the description this TIC gives.
  bool RecordOfPresentFile(AreaPass& pass, int32_t slot, const Ticket& t, const std::string& path) {
    std::optional<FoundFile> found = session_.board.disk.FindFile(path);
    if (!found) return false;
    FileEntry have;
    pass.file().ReadEntry(slot, &have);
    return have.size == found->size && have.file_day == DayFromDosStamp(found->dos_stamp) &&
           have.description == Cut(t.tic.description, FileEntry::kDescriptionRoom);
  }

  UploadPolicy PolicyFor(const Ticket& t) const {
    UploadPolicy policy = PolicyFromOptions(session_.run.options);
    policy.uploader_number = t.line->user_number.value_or(1);
    policy.uploader_name = t.line->user_number ? t.line->user_name : t.tic.from;
    policy.free = t.line->free;
    policy.unvalidated = t.line->unvalidated;
    policy.announce = t.line->announce;
    // Ldesc lines are the long description; without them, FILE_ID.DIZ.
    policy.take_file_id = t.tic.long_lines.empty();
    return policy;
  }

  // Step 4 for a batch of one area: the files moved in and made durable
  // there, their records written and synced, texts first, and only then
  // the TICs deleted.
  void Flush() {
    if (batch_.empty()) return;
    const Area& area = *batch_.front().area;
    DiskInterface& disk = session_.board.disk;
    std::vector<Ticket*> ready;
    {
      AreaPass pass(session_, area.dir_file_path, PassKind::kWriting);
      std::set<std::string> in_area = NamesInArea(area);
      for (Ticket& t : batch_) {
        std::string verdict = Decide(pass, t, in_area);
        if (verdict.empty()) {
          ready.push_back(&t);
        } else {
          queue_[t.report] = std::move(verdict);
        }
      }
      MoveIn(area, ready);
      WriteRecords(pass, area, ready);
      pass.Finish();
    }
    RemoveReplacedRecords(area, ready);
    for (Ticket* t : ready) {
      std::string tic_path = JoinDosPath(inbound_, t->tic_name);
      int error = disk.Remove(tic_path);
      if (error != kDosOk) Fail(error, "delete", tic_path);
    }
    if (!ready.empty()) {
      std::string last = JoinDosPath(inbound_, ready.back()->tic_name);
      int error = disk.SyncDirectory(last);
      if (error != kDosOk) Fail(error, "sync", last);
    }
    for (Ticket* t : ready) {
      queue_[t->report] = t->tic_name + ": " + area.name + " " + t->name + " tossed";
      ++tossed_;
    }
    batch_.clear();
    batch_text_ = 0;
    PrintQueue();
  }

  // Which of the batch's names a file of the area has, in any case: one
  // listing of the area's directory for the whole batch.
  std::set<std::string> NamesInArea(const Area& area) {
    std::set<std::string> wanted;
    for (const Ticket& t : batch_) wanted.insert(t.name);
    std::set<std::string> found;
    session_.board.disk.ListFileNames(area.shown_path, [&](std::string_view name) {
      std::string upper = UpperCase(name);
      if (wanted.count(upper)) found.insert(std::move(upper));
    });
    return found;
  }

  // The files of the batch into the area, durable there before their
  // names go from the inbound.
  void MoveIn(const Area& area, std::vector<Ticket*>& ready) {
    DiskInterface& disk = session_.board.disk;
    std::string moved_to;
    std::string moved_from;
    for (auto it = ready.begin(); it != ready.end();) {
      Ticket& t = **it;
      if (t.finishing) {
        ++it;
        continue;
      }
      std::string from = JoinDosPath(inbound_, t.inbound_name);
      std::string to = JoinDosPath(area.shown_path, t.name);
      int error = MoveFile(disk, from, to, t.name_free);
      std::string refused;
      if (error == kPathNotFound) {
        refused = "the directory " + area.shown_path + " of area " + area.name + " is not there";
      } else if (error == kAccessDenied && disk.KindOfItself(to) != EntryKind::kNone &&
                 disk.KindOfItself(to) != EntryKind::kFile) {
        refused = t.name + " in area " + area.name + " is not a file of its own";
      }
      if (!refused.empty()) {
        queue_[t.report] = Bad(t, refused);
        it = ready.erase(it);
        continue;
      }
      if (error != kDosOk) Fail(error, "rename", from);
      gone_.insert(t.inbound_name);
      moved_to = to;
      moved_from = from;
      ++it;
    }
    if (moved_to.empty()) return;
    int error = disk.SyncDirectory(moved_to);
    if (error != kDosOk) Fail(error, "sync", moved_to);
    error = disk.SyncDirectory(moved_from);
    if (error != kDosOk) Fail(error, "sync", moved_from);
  }

  void WriteRecords(AreaPass& pass, const Area& area, const std::vector<Ticket*>& ready) {
    bool section = false;
    for (Ticket* t : ready) {
      std::string path = JoinDosPath(area.shown_path, t->name);
      // A move keeps the size and date the inbound's listing gave.
      std::optional<FoundFile> found = t->finishing ? session_.board.disk.FindFile(path) : t->file;
      if (!found) Fail(kFileNotFound, "find", path);
      UploadPolicy policy = PolicyFor(*t);
      UploadLine upload{t->name, std::string(Cut(t->tic.description, FileEntry::kDescriptionRoom))};
      int32_t slot = pass.file().FindEntrySlot(t->name);
      if (t->finishing && slot < pass.file().EntryCount() &&
          RecordIsWhole(pass, slot, *t, policy, upload, *found, area.shown_path))
        continue;
      FileEntry entry = BuildEntry(session_, policy, upload, *found, area.shown_path);
      if (!t->tic.long_lines.empty()) {
        VerbosePlace place = session_.board.verbose.AppendVerboseText(LongText(t->tic));
        entry.verbose_offset = place.offset;
        entry.verbose_length = place.length;
      }
      if (policy.announce) {
        if (!section) announcement_.OpenAnnouncementSection(area.title, kNewFilesTail);
        section = true;
        announcement_.AnnounceEntry(entry);
      }
      pass.file().WriteEntry(slot, entry);
      gate_.Recorded(area, t->name, path);
    }
    if (section) announcement_.CloseAnnouncementSection();
  }

  // Whether the record at `slot` is the one a toss cut short wrote for
  // this TIC, whole: what it takes from the file and the TIC, and its long
  // description in the store. A record written back before its text was
  // synced points at bytes that are gone, or that other texts took since.
  bool RecordIsWhole(AreaPass& pass, int32_t slot, const Ticket& t, const UploadPolicy& policy,
                     const UploadLine& upload, const FoundFile& found, const std::string& dir) {
    FileEntry have;
    pass.file().ReadEntry(slot, &have);
    UploadPolicy plain = policy;
    plain.take_file_id = false;
    if (!SameUpload(have, BuildEntry(session_, plain, upload, found, dir))) return false;
    std::optional<VerboseText> text;
    if (!t.tic.long_lines.empty()) {
      text = LongText(t.tic);
    } else if (policy.take_file_id) {
      text = ReadFileIdText(session_, JoinDosPath(dir, t.name), policy.recognition);
    }
    VerboseStore& store = session_.board.verbose;
    if (!text || text->length == 0) return have.verbose_offset == -1 || have.verbose_length == 0;
    if (have.verbose_length != text->length || !store.HoldsText(have.verbose_offset, text->length))
      return false;
    std::string_view stored = store.ReadVerboseText(have.verbose_offset, have.verbose_length);
    return stored == std::string_view(text->bytes).substr(0, stored.size());
  }

  // Under /R, a Replaces also takes away the records of other names it
  // matches, and their files, as qfx remove takes them: in place under the
  // redo journal, with the board lock exclusive for the while. It comes
  // once the batch's records are synced and before its TICs go, so a toss
  // cut short takes them away when it is finished. A TIC takes no name
  // that a later TIC of the batch brought.
  void RemoveReplacedRecords(const Area& area, const std::vector<Ticket*>& ready) {
    bool traded = false;
    for (size_t i = 0; i < ready.size(); ++i) {
      const Ticket& t = *ready[i];
      if (!t.line->replace || t.tic.replaces.empty()) continue;
      std::set<std::string> kept;
      for (size_t j = i; j < ready.size(); ++j) kept.insert(ready[j]->name);
      auto take = [&](std::string_view record_name) {
        std::string name = UpperCase(record_name);
        return !kept.count(name) &&
               std::any_of(t.tic.replaces.begin(), t.tic.replaces.end(),
                           [&](const std::string& p) { return ReplacesMatches(p, name); });
      };
      if (!AnyRecord(area, take)) continue;
      if (!traded && session_.board.lock != nullptr && !session_.run.dry_run) {
        session_.board.lock->TradeForExclusive([] { return true; });
        traded = true;
      }
      RemoveRecords(session_, area, "replaced by " + t.name, true,
                    [&](const EntryView& entry) { return take(entry.name); });
    }
    if (traded) session_.board.lock->BackToShared();
  }

  // Whether a record of the area's directory file passes `take`.
  template <typename Take>
  bool AnyRecord(const Area& area, Take&& take) {
    bool any = false;
    PassOverArea(session_, area.dir_file_path, PassKind::kReading,
                 [&](const FileEntry& entry, int32_t) { any = any || take(entry.name); });
    return any;
  }

  Session& session_;
  Announcement announcement_;
  UploadGate gate_;
  TossConfig config_;
  std::string inbound_;
  std::optional<std::set<std::string>> only_;
  BadFolder bad_;
  std::vector<DirectoryEntry> tics_;
  std::vector<DirectoryEntry> files_;
  // Upper-cased names and where each is in files_, in order.
  std::vector<std::pair<std::string, size_t>> by_name_;
  std::set<std::string> gone_;  // names in the inbound moved away by this run
  std::map<std::string, std::unique_ptr<KnownArea>> areas_;
  std::vector<Ticket> batch_;
  size_t batch_text_ = 0;
  std::vector<std::string> queue_;
  int32_t tossed_ = 0;
  int32_t held_ = 0;
  int32_t bad_count_ = 0;
};

TossConfig LoadTossConfig(Session& session, const std::string& file) {
  TossConfig config;
  int32_t number = 0;
  ForEachConfigLine(
      session, file.c_str(),
      [&](const std::string& line) {
        ++number;
        std::string why = ReadTossConfigLine(line, &config);
        if (!why.empty()) {
          session.run.diagnostics.Warning(file + " line " + std::to_string(number) + ": " + why +
                                          "; passed over");
        }
      },
      "toss needs its INBOUND and AREA lines (see qfx toss --help)");
  return config;
}

}  // namespace

void TossCommand(Session& session) {
  TossOptions options = ParseTossOptions(session);
  TossConfig config = LoadTossConfig(session, options.config);
  std::string inbound = options.inbound ? *options.inbound : config.inbound;
  if (inbound.empty()) {
    session.run.diagnostics.Error(options.config + " names no INBOUND and --inbound is not given");
    throw RunExit(1);
  }
  inbound = DirPrefix(inbound);
  std::optional<std::set<std::string>> only;
  if (!options.areas.empty()) only.emplace();
  for (const std::string& word : options.areas) {
    if (std::optional<Area> area = FindNamedArea(session, word, UnknownArea::kPassOver))
      only->insert(area->name);
  }

  // Two tosses never take the same TIC: one waits for the other. A dry
  // run changes nothing another could take.
  std::optional<CheckedFile> lock;
  if (!session.run.dry_run) {
    std::string lock_path = JoinDosPath(inbound, kLockName);
    lock.emplace(session.board.disk, lock_path, OpenMode::kCreateOrAppend);
    // Tried once: a toss that waited here, holding the board lock shared,
    // would keep the other from the board lock it may need exclusive.
    int error = lock->file().LockRange(LockKind::kExclusive, 0, 1, false);
    if (error == kAccessDenied) {
      session.run.diagnostics.Note("another toss is at work on " + inbound +
                                   "; its TICs are left to it");
      return;
    }
    if (error != kDosOk) Fail(error, "lock", lock_path);
  }
  Tosser tosser(session, std::move(config), inbound, std::move(only));
  int32_t bad = tosser.Run();
  if (lock) lock->Close();
  if (bad > 0) throw RunExit(1);
}

}  // namespace qfx
