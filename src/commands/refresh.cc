#include "commands/refresh.h"

#include "commands/extract.h"
#include "platform/file_search.h"
#include "store/dir_file.h"
#include "store/text.h"

namespace qfx {

namespace {

// The record of a file that is on disk takes what the disk and the options say.
void RefreshPresent(Session& session, const std::string& area_dir, const FoundFile& found,
                    FileEntry& entry) {
  const RunOptions& options = session.options;
  entry.size = found.size;
  entry.points = PointsFor(entry.size, session.settings.kb_per_point);
  if (options.mark_hatched) entry.flags.Add(Flag::kHatched);
  if (options.mark_free || session.line.free) entry.flags.Add(Flag::kFree);
  if (options.points_override != -1) entry.points = options.points_override;
  // The archive is read where it was found.
  TakeDescription(session, area_dir, entry);
  entry.downloads = 0;
  if (options.user_number_override > 0) entry.uploader_number = options.user_number_override;
  if (!options.user_name_override.empty()) {
    entry.uploader_name =
        std::string(Cut(options.user_name_override, FileEntry::kUploaderNameRoom));
  }
  entry.file_day = DayFromDosStamp(found.dos_stamp);
}

}  // namespace

int32_t RefreshArea(Session& session, const std::string& area_dir,
                    const std::string& dir_file_path) {
  const RunOptions& options = session.options;
  DirFile file(session.disk, dir_file_path);
  int32_t count = ForEachEntry(file, [&](FileEntry& entry, int32_t n) {
    if (options.unvalidated_only && entry.flags.Has(Flag::kValidated)) return;
    std::optional<FoundFile> found = FindDataFile(session.disk, area_dir, entry.name);
    if (!found) {
      entry.flags.Add(Flag::kOffline);
      file.WriteEntry(n, entry);
    } else {
      RefreshPresent(session, area_dir, *found, entry);
      if (!options.quiet) session.Show(entry);
      if (!entry.name.empty()) file.WriteEntry(n, entry);
    }
    if (options.announce) session.announcement.AnnounceEntry(entry);
  });
  file.Close();
  session.verbose.EndReading();
  return count;
}

void RefreshCommand(Session& session) {
  RunOptions& options = session.options;
  Console& out = session.console;
  options.show_flags = true;
  options.show_unvalidated = true;
  session.announcement.StartAnnouncement();
  for (size_t i = 1; i < session.args.size(); ++i) {
    const std::string& argument = session.args[i];
    if (argument[0] == '/') continue;
    if (session.LookUpArea(argument) < 0) {
      out.Write(argument);
      out.Line(" does not exist as a file area");
      continue;
    }
    session.WriteAreaProgress();
    if (options.announce)
      session.announcement.OpenAnnouncementSection(session.area.title, kRefreshedTail);
    int32_t count =
        RefreshArea(session, session.area.path, DirFilePath(session.settings, session.area_name));
    if (options.announce) session.announcement.CloseAnnouncementSection();
    out.EndLine();
    out.Number(count);
    out.Line(" Files refreshed");
  }
  session.announcement.DiscardEmptyAnnouncement();
}

}  // namespace qfx
