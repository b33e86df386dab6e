/*
 * Imports the uploads listed in each chosen area's FILES.BBS and reports per area how many were
 * added and whether the list is kept. The areas come from the command line or, when it names none,
 * from the lines of QFX-ADD.CFG, which also carry the upload policy for their area. One
 * announcement and one upload gate serve the whole run, so each area adds its section to the same
 * announcement.
 */
#include "commands/add.h"

#include "commands/add_config.h"
#include "commands/area.h"
#include "commands/import.h"
#include "commands/upload_gate.h"
#include "commands/upload_policy.h"
#include "platform/dos_path.h"
#include "present/announcement.h"

namespace qfx {

namespace {

void AddArea(Session& session, const Area& area, const UploadPolicy& policy,
             Announcement& announcement, UploadGate& gate) {
  Console& out = session.run.console;
  WriteAreaProgress(out, area);
  // Add looks for the upload list in the shown (cut) path, as it reads it.
  std::string list_path = JoinDosPath(area.shown_path, "FILES.BBS");
  if (!session.board.disk.FindFile(list_path)) {
    out.Line("No new files to add");
    return;
  }
  if (policy.announce) announcement.OpenAnnouncementSection(area.title, kNewFilesTail);
  ImportResult result = ImportUploadList(session, area, policy, announcement, gate);
  out.EndLine();
  out.Number(result.count);
  // This case is tested first because the branches after it dereference `result.list`, which may
  // be null, as the check before Settle shows.
  if (result.no_directory_file) {
    // Nothing was imported: deleting the list would lose the uploads it names.
    out.Line(" Files added, FILES.BBS kept: no directory file");
    session.run.diagnostics.Warning(list_path + " kept: area " + area.name +
                                    " has no directory file " + area.dir_file_path + "; qfx init " +
                                    area.name + " makes one");
  } else if (result.list->kept_count() == 0) {
    out.Line(" Files added, deleting FILES.BBS");
  } else {
    out.Write(" Files added, FILES.BBS kept: ");
    out.Number(static_cast<int64_t>(result.list->kept_count()));
    out.Line(" lines not imported");
  }
  if (policy.announce) announcement.CloseAnnouncementSection();
  // Settled last, once the outcome has been reported from the list's kept count.
  if (result.list) result.list->Settle();
}

}  // namespace

void AddCommand(Session& session) {
  Announcement announcement(session.board.disk, session.board.verbose);
  announcement.StartAnnouncement();
  UploadGate gate(session);
  // A word that names no known area still counts as naming one, so a mistyped area gives a warning
  // and does not set off the whole of QFX-ADD.CFG.
  bool area_named = ForEachAreaArgument(session, UnknownArea::kPassOver, [&](const Area& area) {
    AddArea(session, area, AddArgumentPolicy(session.run.options), announcement, gate);
  });
  if (!area_named) {
    ForEachConfigLine(session, "QFX-ADD.CFG", [&](const std::string& line) {
      AddConfigLine parsed;
      // A rejected line is passed over without a message, and the lines after it are still read.
      if (ParseAddConfigLine(line, &parsed) != 0) return;
      std::optional<Area> area = FindNamedArea(session, parsed.area_name, UnknownArea::kPassOver);
      if (area) {
        AddArea(session, *area, AddConfigPolicy(session.run.options, parsed), announcement, gate);
      }
    });
  }
  announcement.DiscardEmptyAnnouncement();
}

}  // namespace qfx
