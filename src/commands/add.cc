#include "commands/add.h"

#include "commands/add_config.h"
#include "commands/import.h"
#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "store/dir_file.h"
#include "store/dos_text.h"

namespace qfx {

namespace {

constexpr const char* kConfigFile = "QFX-ADD.CFG";

void ProcessArea(Session& session, bool argument_mode) {
  Console& out = session.console;
  session.WriteAreaProgress();
  std::string list_path = JoinDosPath(session.area_path, "FILES.BBS");
  if (!session.disk.FindFile(list_path)) {
    out.Line("No new files to add");
    return;
  }
  bool announce = session.options.announce;
  if (announce) session.announcement.OpenAnnouncementSection(session.area.title, kNewFilesTail);
  if (argument_mode) session.line.unvalidated = false;
  ImportResult result = ImportUploadList(session, session.area_path,
                                         DirFilePath(session.settings, session.area_name));
  out.EndLine();
  out.Number(result.count);
  // Without a directory file nothing was imported: deleting the list would
  // lose the uploads it names.
  out.Line(result.no_directory_file ? " Files added, FILES.BBS kept: no directory file"
                                    : " Files added, deleting FILES.BBS");
  if (announce) session.announcement.CloseAnnouncementSection();
  if (result.no_directory_file) return;
  int error = session.disk.Remove(list_path);
  if (error != kDosOk) Fail(error, "delete", list_path);
}

}  // namespace

void AddCommand(Session& session) {
  RunOptions& options = session.options;
  options.show_flags = true;
  options.show_unvalidated = true;
  session.announcement.StartAnnouncement();

  bool area_seen = false;
  for (size_t i = 1; i < session.args.size(); ++i) {
    const std::string& argument = session.args[i];
    if (argument[0] == '/') continue;
    area_seen = true;
    if (options.user_number_override <= 0) options.user_number_override = 1;
    if (options.user_name_override.empty()) options.user_name_override = "Sysop";
    if (session.LookUpArea(argument) < 0) continue;
    ProcessArea(session, /*argument_mode=*/true);
  }
  if (area_seen) {
    session.announcement.DiscardEmptyAnnouncement();
    return;
  }

  if (!session.disk.FindFile(kConfigFile)) {
    session.console.Line("Error, could not find QFX-ADD.CFG");
    throw RunExit(1);
  }
  CheckedFile config(session.disk, kConfigFile, OpenMode::kRead);
  DosTextReader lines(config);
  std::string line;
  while (lines.ReadLine(&line)) {
    AddConfigLine parsed;
    if (ParseAddConfigLine(line, &parsed) != 0) continue;
    options.announce = parsed.announce;
    session.line =
        LineSettings{parsed.free, parsed.unvalidated, parsed.user_number, parsed.user_name};
    if (session.LookUpArea(parsed.area_name) < 0) continue;
    ProcessArea(session, /*argument_mode=*/false);
  }
  config.Close();
  session.announcement.DiscardEmptyAnnouncement();
}

}  // namespace qfx
