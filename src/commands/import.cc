#include "commands/import.h"

#include "commands/area_pass.h"
#include "commands/extract.h"
#include "platform/checked_file.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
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
  ApplyUploadPolicy(policy, found, session.settings, entry);
  // A new entry has none (-1, 0) until its archive gives one.
  TakeDescription(session, policy, area_dir, entry);
  CivilDate today = session.clock.Today();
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

ImportResult ImportUploadList(Session& session, const Area& area, const UploadPolicy& policy) {
  ImportResult result;
  session.console.EndLine();
  // Add reads the uploads and their archives in the shown (cut) path.
  const std::string& area_dir = area.shown_path;
  std::string list_path = JoinDosPath(area_dir, "FILES.BBS");
  if (!session.disk.FindFile(list_path)) return result;
  CheckedFile list(session.disk, list_path, OpenMode::kRead);
  if (!session.disk.FindFile(area.dir_file_path)) {
    list.Close();
    result.no_directory_file = true;
    return result;
  }
  AreaPass pass(session, area.dir_file_path);
  DosTextReader lines(list);
  std::string line;
  while (lines.ReadLine(&line)) {
    if (line.empty()) continue;
    ++result.count;
    UploadLine upload = SplitUploadLine(line);
    std::optional<FoundFile> found = FindDataFile(session.disk, area_dir, upload.name);
    if (!found) continue;
    int32_t slot = pass.file().FindEntrySlot(upload.name);
    FileEntry entry = BuildEntry(session, policy, upload, *found, area_dir);
    if (!session.options.quiet) session.Show(entry, kEveryRecordWithFlags);
    if (policy.announce) session.announcement.AnnounceEntry(entry);
    if (!entry.name.empty()) pass.file().WriteEntry(slot, entry);
  }
  pass.Finish();
  list.Close();
  return result;
}

}  // namespace qfx
