#include "commands/list.h"

#include "platform/checked_file.h"
#include "platform/run_error.h"
#include "store/dir_file.h"
#include "store/dos_text.h"

namespace qfx {

namespace {

constexpr std::string_view kDoubleRule =
    "==============================================================================";

void ListAreaBlock(Session& session, int32_t number, std::string_view name) {
  Console& out = session.console;
  out.EndLine();
  out.Line(kDoubleRule);
  out.Write("File Area #");
  out.Number(number);
  out.Write(' ');
  out.Line(session.area.title);
  out.EndLine();
  AreaTotals totals = ListArea(session, name);
  out.Write("There are ");
  out.Number(totals.count);
  out.Write(" Files in this area totalling ");
  out.Number(totals.bytes / 1024);
  out.Line(" Kilobytes.");
  out.Line(kDoubleRule);
  out.EndLine();
}

}  // namespace

AreaTotals ListArea(Session& session, std::string_view name) {
  AreaTotals totals;
  std::string path = DirFilePath(session.settings, name);
  if (!session.disk.FindFile(path)) return totals;
  DirFile file(session.disk, path);
  totals.count = ForEachEntry(file, [&](const FileEntry& entry, int32_t) {
    totals.bytes += entry.size;
    session.Show(entry);
  });
  file.Close();
  session.verbose.EndReading();
  return totals;
}

void ListCommand(Session& session) {
  bool area_seen = false;
  for (size_t i = 1; i < session.args.size(); ++i) {
    const std::string& argument = session.args[i];
    if (argument[0] == '/') continue;
    area_seen = true;
    int32_t number = session.LookUpArea(argument);
    if (number >= 0) ListAreaBlock(session, number, argument);
  }
  if (area_seen) return;

  if (!session.disk.FindFile("QFX-LIST.CFG")) {
    session.console.Line("Error, could not find QFX-LIST.CFG");
    throw RunExit(1);
  }
  CheckedFile config(session.disk, "QFX-LIST.CFG", OpenMode::kRead);
  DosTextReader lines(config);
  std::string line;
  while (lines.ReadLine(&line)) {
    if (line.empty()) continue;
    int32_t number = session.LookUpArea(line);
    if (number >= 0) ListAreaBlock(session, number, line);
  }
  config.Close();
}

}  // namespace qfx
