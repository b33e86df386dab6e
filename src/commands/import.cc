#include "commands/import.h"

#include "commands/area_pass.h"
#include "commands/extract.h"
#include "platform/checked_file.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "platform/interrupt.h"
#include "present/entry_display.h"
#include "store/day_number.h"
#include "store/dos_text.h"
#include "store/text.h"

namespace qfx {

namespace {

constexpr size_t kDescriptionColumn = 14;  // column 15, counted from 0

}  // namespace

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
  entry.end_day = DayFromDate(12, 31, today.year + 5);
  return entry;
}

UploadLine SplitUploadLine(std::string_view line) {
  UploadLine upload;
  size_t space = line.find(' ');
  if (space != std::string_view::npos)
    upload.name = UpperCase(Cut(line.substr(0, space), FileEntry::kNameRoom));
  if (line.size() > kDescriptionColumn) {
    upload.description =
        std::string(Cut(line.substr(kDescriptionColumn), FileEntry::kDescriptionRoom));
  }
  return upload;
}

namespace {

// Why a line of the list names no file that can get a record.
std::string NotImportedReason(std::string_view line) {
  size_t space = line.find(' ');
  if (space == std::string_view::npos) return "no blank after the file name";
  if (space > FileEntry::kNameRoom) return "the file name is longer than 12 characters";
  if (space == 0) return "no file name before the blank";
  return "no such file in the area";
}

}  // namespace

ImportResult ImportUploadList(Session& session, const Area& area, const UploadPolicy& policy,
                              Announcement& announcement) {
  ImportResult result;
  session.run.console.EndLine();
  // Add reads the uploads and their archives in the shown (cut) path.
  const std::string& area_dir = area.shown_path;
  std::string list_path = JoinDosPath(area_dir, "FILES.BBS");
  if (!session.board.disk.FindFile(list_path)) return result;
  auto list = std::make_unique<UploadList>(session, list_path);
  if (!session.board.disk.FindFile(area.dir_file_path)) {
    result.no_directory_file = true;
    return result;
  }
  AreaPass pass(session, area.dir_file_path, policy);
  DataFileSearch uploads(session.board.disk, area_dir);
  std::string line;
  int32_t number = 0;
  while (list->ReadLine(&line, &number)) {
    // A signal ends the run here, between two records.
    CheckInterrupt();
    if (line.empty()) continue;
    UploadLine upload = SplitUploadLine(line);
    std::optional<FoundFile> found = uploads.Find(upload.name);
    if (!found) {
      list->Keep(line);
      session.run.diagnostics.Warning(list_path + " line " + std::to_string(number) + ": " +
                                      (upload.name.empty() ? line : upload.name) +
                                      " not imported: " + NotImportedReason(line));
      continue;
    }
    int32_t slot = pass.file().FindEntrySlot(upload.name);
    FileEntry entry = BuildEntry(session, policy, upload, *found, area_dir);
    if (!session.run.options.quiet) session.Show(entry, kEveryRecordWithFlags);
    if (policy.announce) announcement.AnnounceEntry(entry);
    pass.Write(slot, entry);
    ++result.count;
  }
  // The texts, then the records: synced before the list can go.
  pass.Finish();
  result.list = std::move(list);
  return result;
}

}  // namespace qfx
