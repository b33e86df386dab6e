#include "commands/import.h"

#include "commands/extract.h"
#include "platform/checked_file.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "store/dir_file.h"
#include "store/dos_text.h"
#include "store/text.h"

namespace qfx {

namespace {

constexpr size_t kDescriptionColumn = 14;  // column 15, counted from 0

FileEntry BuildEntry(Session& session, const UploadLine& upload, const FoundFile& found,
                     const std::string& area_dir) {
  const RunOptions& options = session.options;
  FileEntry entry;
  entry.name = upload.name;
  entry.description = upload.description;
  entry.size = found.size;
  entry.points = PointsFor(entry.size, session.settings.kb_per_point);
  entry.flags.Add(Flag::kValidated);
  entry.flags.Add(Flag::kHatched);
  if (options.mark_unvalidated || session.line.unvalidated) entry.flags.Remove(Flag::kValidated);
  if (options.mark_free || session.line.free) entry.flags.Add(Flag::kFree);
  if (options.points_override != -1) entry.points = options.points_override;
  // A new entry has none (-1, 0) until its archive gives one.
  TakeDescription(session, area_dir, entry);
  entry.downloads = 0;
  entry.uploader_number =
      options.user_number_override > 0 ? options.user_number_override : session.line.user_number;
  entry.uploader_name = std::string(
      Cut(options.user_name_override.empty() ? session.line.user_name : options.user_name_override,
          FileEntry::kUploaderNameRoom));
  CivilDate today = session.clock.Today();
  entry.added_day = DayFromDate(today.month, today.day, today.year);
  entry.end_day = DayFromDate(12, 31, today.year + 5);
  entry.file_day = DayFromDosStamp(found.dos_stamp);
  return entry;
}

}  // namespace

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

ImportResult ImportUploadList(Session& session, const std::string& area_dir,
                              const std::string& dir_file_path) {
  ImportResult result;
  session.console.EndLine();
  std::string list_path = JoinDosPath(area_dir, "FILES.BBS");
  if (!session.disk.FindFile(list_path)) return result;
  CheckedFile list(session.disk, list_path, OpenMode::kRead);
  if (!session.disk.FindFile(dir_file_path)) {
    list.Close();
    result.no_directory_file = true;
    return result;
  }
  DirFile dir_file(session.disk, dir_file_path);

  DosTextReader lines(list);
  std::string line;
  while (lines.ReadLine(&line)) {
    if (line.empty()) continue;
    ++result.count;
    UploadLine upload = SplitUploadLine(line);
    std::optional<FoundFile> found = FindDataFile(session.disk, area_dir, upload.name);
    if (!found) continue;
    int32_t slot = dir_file.FindEntrySlot(upload.name);
    FileEntry entry = BuildEntry(session, upload, *found, area_dir);
    if (!session.options.quiet) session.Show(entry);
    if (session.options.announce) session.announcement.AnnounceEntry(entry);
    if (!entry.name.empty()) dir_file.WriteEntry(slot, entry);
  }
  dir_file.Close();
  session.verbose.EndReading();
  list.Close();
  return result;
}

}  // namespace qfx
