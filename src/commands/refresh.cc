/*
 * Walks an area's directory file record by record, looks each name up in the area's directory and
 * writes back the records that come out changed. RefreshCommand builds one policy and one
 * announcement for the run and hands both to RefreshArea for each area it is given. The
 * announcement is started before the first area, and an area's section is open while its records
 * are visited.
 */
#include "commands/refresh.h"

#include "commands/area.h"
#include "commands/area_pass.h"
#include "commands/extract.h"
#include "platform/file_search.h"

namespace qfx {

int32_t RefreshArea(Session& session, const Area& area, const UploadPolicy& policy,
                    Announcement& announcement) {
  const RunOptions& options = session.run.options;
  // Refresh finds each file, and reads its archive, in the full catalogue path.
  const std::string& area_dir = area.full_path;
  AreaPass pass(session, area.dir_file_path, policy);
  DataFileSearch search(session.board.disk, area_dir);
  int32_t count = pass.ForEach([&](FileEntry& entry, int32_t n) {
    // A validated record passed over under /v is neither looked for on disk nor announced, yet the
    // count still includes it.
    if (options.unvalidated_only && entry.flags.Has(Flag::kValidated)) return;
    std::optional<FoundFile> found = search.Find(entry.name);
    if (!found) {
      entry.flags.Add(Flag::kOffline);
      // The record keeps its slot and gains only the flag; one already marked Offline encodes as
      // read and is left alone.
      if (!EncodesAsRead(entry)) pass.Write(n, entry);
    } else {
      ApplyUploadPolicy(policy, *found, session.board.settings, entry);
      TakeDescription(session, policy, area_dir, entry);
      if (!options.quiet) session.Show(entry, kEveryRecordWithFlags);
      // A record that comes out as it was read is not written again: a
      // refresh that changes nothing writes nothing, and syncs nothing.
      if (!entry.name.empty() && !EncodesAsRead(entry)) pass.Write(n, entry);
    }
    if (policy.announce) announcement.AnnounceEntry(entry);
  });
  pass.Finish();
  return count;
}

void RefreshCommand(Session& session) {
  Console& out = session.run.console;
  UploadPolicy policy = PolicyFromOptions(session.run.options);
  Announcement announcement(session.board.disk, session.board.verbose);
  announcement.StartAnnouncement();
  ForEachAreaArgument(session, UnknownArea::kSayIt, [&](const Area& area) {
    WriteAreaProgress(out, area);
    if (policy.announce) announcement.OpenAnnouncementSection(area.title, kRefreshedTail);
    int32_t count = RefreshArea(session, area, policy, announcement);
    if (policy.announce) announcement.CloseAnnouncementSection();
    out.EndLine();
    out.Number(count);
    out.Line(" Files refreshed");
  });
  announcement.DiscardEmptyAnnouncement();
}

}  // namespace qfx
