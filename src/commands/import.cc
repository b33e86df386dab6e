/*
 * Turns an area's upload list into records of its directory file. ImportUploadList reads the list
 * in groups, a line with its continuation lines, looks for the file, asks the gate, and then
 * builds and writes the record. A group that gets no record is put back with KeepGroup, unless the
 * gate has quarantined the file. The list reaches the caller only after the pass has finished, so
 * it cannot be settled ahead of the records.
 */
#include "commands/import.h"

#include <vector>

#include "commands/area_pass.h"
#include "commands/extract.h"
#include "platform/ascii.h"
#include "platform/checked_file.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "platform/interrupt.h"
#include "platform/progress.h"
#include "present/entry_display.h"
#include "store/day_number.h"
#include "store/dos_text.h"
#include "store/text.h"

namespace qfx {

namespace {

constexpr size_t kDescriptionColumn = 14;  // column 15, counted from 0

}  // namespace

// May append the archive's text to VERBOSE.DAT through TakeDescription, so call it only for an
// upload that will get a record.
FileEntry BuildEntry(Session& session, const UploadPolicy& policy, const UploadLine& upload,
                     const FoundFile& found, const std::string& area_dir) {
  FileEntry entry;
  entry.name = upload.name;
  entry.description = upload.description;
  entry.flags.Add(Flag::kValidated);
  entry.flags.Add(Flag::kHatched);
  if (policy.unvalidated) entry.flags.Remove(Flag::kValidated);
  ApplyUploadPolicy(policy, found, session.board.settings, entry);
  // A new entry has none (-1, 0) until its archive gives one.
  TakeDescription(session, policy, area_dir, entry);
  CivilDate today = session.run.clock.Today();
  entry.added_day = DayFromDate(today.month, today.day, today.year);
  // The last day of the fifth year on: an upload made on any day of 2024 ends on 31 December 2029.
  entry.end_day = DayFromDate(12, 31, today.year + 5);
  return entry;
}

namespace {

constexpr std::string_view kBlanks = " \t";

}  // namespace

UploadLine SplitUploadLine(std::string_view line) {
  UploadLine upload;
  size_t start = kDescriptionColumn;
  size_t blank = line.find_first_of(kBlanks);
  if (blank != std::string_view::npos && blank > 0) {
    upload.name = UpperCase(Cut(line.substr(0, blank), FileEntry::kNameRoom));
    // Written by hand, with one blank or a tab after the name.
    size_t text = line.find_first_not_of(kBlanks, blank);
    // In "A.ZIP Tool" the text starts at 6, before 14, so the description is "Tool". Text starting
    // at 16 leaves start at 14 and keeps its two leading blanks. With nothing after the blanks,
    // `text` is npos, which is not below 14 either.
    if (text < kDescriptionColumn) start = text;
  }
  if (line.size() > start) {
    upload.description = std::string(Cut(line.substr(start), FileEntry::kDescriptionRoom));
  }
  return upload;
}

bool IsContinuationLine(std::string_view line) { return !line.empty() && IsBlank(line[0]); }

// Only one blank after the mark is dropped, so indentation survives: "  |  Hello" gives " Hello".
// A line of blanks gives an empty text.
std::string_view ContinuationText(std::string_view line) {
  size_t text = line.find_first_not_of(kBlanks);
  if (text == std::string_view::npos) return {};
  line.remove_prefix(text);
  if (line[0] == '|' || line[0] == '+') {
    line.remove_prefix(1);
    if (!line.empty() && IsBlank(line[0])) line.remove_prefix(1);
  }
  return line;
}

namespace {

// Why a line of the list names no file that can get a record.
std::string NotImportedReason(std::string_view line) {
  // The order matters: the last reason is what remains once the line's form is ruled out, and
  // holds because the caller has already looked for the file in vain.
  if (IsContinuationLine(line)) return "a continuation line that follows no record";
  size_t blank = line.find_first_of(kBlanks);
  if (blank == std::string_view::npos) return "no blank after the file name";
  if (blank > FileEntry::kNameRoom) return "the file name is longer than 12 characters";
  return "no such file in the area";
}

// A line of the list with the continuation lines after it, read together
// since they share one fate: a record, or kept in the list.
struct UploadGroup {
  std::string line;
  int32_t number = 0;
  std::vector<std::string> continuation;
  int64_t bytes = 0;  // of the list, about: each line with one byte of its end
};

// Reads the list group by group; empty lines are passed over.
class GroupReader {
 public:
  // Reads one line ahead, so that Next always finds the first line of its group waiting in line_.
  explicit GroupReader(UploadList& list) : list_(list) { have_ = NextLine(); }

  bool Next(UploadGroup* group) {
    if (!have_) return false;
    group->line = std::move(line_);
    group->number = number_;
    group->continuation.clear();
    group->bytes = std::ssize(group->line) + 1;
    // The end of a group shows only when the following line is read; that line stays in line_ and
    // number_ for the next call, which is why the group's own were taken first. NextLine skips
    // empty lines, so one of them does not split a group.
    while ((have_ = NextLine()) && IsContinuationLine(line_)) {
      group->bytes += std::ssize(line_) + 1;
      group->continuation.push_back(std::move(line_));
    }
    return true;
  }

 private:
  bool NextLine() {
    while (list_.ReadLine(&line_, &number_)) {
      if (!line_.empty()) return true;
    }
    return false;
  }

  UploadList& list_;
  std::string line_;
  int32_t number_ = 0;
  bool have_ = false;
};

void KeepGroup(Session& session, UploadList& list, const UploadGroup& group, std::string_view name,
               std::string_view reason) {
  list.Keep(group.line);
  for (const std::string& line : group.continuation) list.Keep(line);
  // Without a name, the warning quotes the whole line instead.
  std::string warning = list.path() + " line " + std::to_string(group.number) + ": " +
                        std::string(name.empty() ? std::string_view(group.line) : name) +
                        " not imported: " + std::string(reason);
  if (!group.continuation.empty()) {
    warning += " (kept with the " + std::to_string(group.continuation.size()) +
               " continuation lines after it)";
  }
  session.run.diagnostics.Warning(warning);
}

// The continuation lines as a long description, for a record whose
// archive gave none.
void TakeContinuation(Session& session, const std::vector<std::string>& lines, FileEntry& entry) {
  // A length other than 0 means the archive gave a text, which takes precedence over the list's.
  if (lines.empty() || entry.verbose_length != 0) return;
  std::string text;
  for (const std::string& line : lines) {
    text += ContinuationText(line);
    // Ends each line for the reader, so a blank continuation line becomes an empty line of the
    // description.
    text += '\r';
  }
  DosTextReader reader{std::string_view(text)};
  VerbosePlace place = session.board.verbose.AppendVerboseText(ComposeVerboseText(reader));
  entry.verbose_offset = place.offset;
  entry.verbose_length = place.length;
}

}  // namespace

ImportResult ImportUploadList(Session& session, const Area& area, const UploadPolicy& policy,
                              Announcement& announcement, UploadGate& gate) {
  ImportResult result;
  session.run.console.EndLine();
  // Add reads the uploads and their archives in the shown (cut) path.
  const std::string& area_dir = area.shown_path;
  std::string list_path = JoinDosPath(area_dir, "FILES.BBS");
  // Both early returns leave result.list null; no_directory_file tells the caller which of the two
  // happened.
  if (!session.board.disk.FindFile(list_path)) return result;
  auto list = std::make_unique<UploadList>(session, list_path);
  if (!session.board.disk.FindFile(area.dir_file_path)) {
    result.no_directory_file = true;
    return result;
  }
  AreaPass pass(session, area.dir_file_path, policy);
  DataFileSearch uploads(session.board.disk, area_dir);
  GroupReader groups(*list);
  UploadGroup group;
  Progress progress(session.run.diagnostics, "add " + area.name, list->Size(),
                    ProgressUnit::kBytes);
  while (groups.Next(&group)) {
    progress.Add(group.bytes);
    // A signal ends the run here, between two records.
    CheckInterrupt();
    // Only the first group can begin this way, since Next takes later continuation lines into the
    // group before them.
    if (IsContinuationLine(group.line)) {
      KeepGroup(session, *list, group, "", NotImportedReason(group.line));
      continue;
    }
    UploadLine upload = SplitUploadLine(group.line);
    std::optional<FoundFile> found = uploads.Find(upload.name);
    if (!found) {
      KeepGroup(session, *list, group, upload.name, NotImportedReason(group.line));
      continue;
    }
    // Judged before BuildEntry, so an upload that is refused leaves no text behind in VERBOSE.DAT.
    UploadVerdict verdict =
        gate.Judge(policy, area, upload.name, JoinDosPath(area_dir, upload.name));
    if (verdict.kind == UploadVerdict::kKeep) {
      KeepGroup(session, *list, group, upload.name, verdict.why);
      continue;
    }
    if (verdict.kind == UploadVerdict::kQuarantined) {
      session.run.diagnostics.Warning(list_path + " line " + std::to_string(group.number) + ": " +
                                      upload.name + " not imported: " + verdict.why);
      continue;
    }
    int32_t slot = pass.file().FindEntrySlot(upload.name);
    FileEntry entry = BuildEntry(session, policy, upload, *found, area_dir);
    // Must follow BuildEntry, whose extraction sets the length tested here, and precede the
    // display, the announcement and the write, which all take the finished entry.
    TakeContinuation(session, group.continuation, entry);
    if (!session.run.options.quiet) session.Show(entry, kEveryRecordWithFlags);
    if (policy.announce) announcement.AnnounceEntry(entry);
    pass.Write(slot, entry);
    gate.Recorded(area, entry.name, JoinDosPath(area_dir, upload.name));
    ++result.count;
  }
  // The texts, then the records: synced before the list can go.
  pass.Finish();
  // Moving the pointer leaves the list itself in place, so the reference `groups` holds stays
  // valid until the return. A run ended earlier, by an interrupt for instance, never hands the
  // list over.
  result.list = std::move(list);
  return result;
}

}  // namespace qfx
