/*
 * Prints the records of areas in framed blocks, each closed with a file count and a size total.
 * ListCommand picks the areas, from the command's arguments or else from QFX-LIST.CFG, and passes
 * them to ListAreaBlock, which prints the frame around ListArea. ListArea shows each record and in
 * the same pass adds up the totals for the closing line.
 */
#include "commands/list.h"

#include "commands/area.h"
#include "commands/area_pass.h"

namespace qfx {

namespace {

constexpr std::string_view kDoubleRule =
    "==============================================================================";

void ListAreaBlock(Session& session, const Area& area) {
  Console& out = session.run.console;
  out.EndLine();
  out.Line(kDoubleRule);
  out.Write("File Area #");
  out.Number(area.number);
  out.Write(' ');
  out.Line(area.title);
  out.EndLine();
  // List reads the directory file of the name as it was given.
  AreaTotals totals = ListArea(session, area.typed_name);
  out.Write("There are ");
  out.Number(totals.count);
  out.Write(" Files in this area totalling ");
  // Divided once, after summing, and rounded down: two files of 1,000 bytes give 2000 / 1024 = 1,
  // where dividing each first would give 0.
  out.Number(totals.bytes / 1024);
  out.Line(" Kilobytes.");
  out.Line(kDoubleRule);
  out.EndLine();
}

}  // namespace

AreaTotals ListArea(Session& session, std::string_view name) {
  AreaTotals totals;
  std::string path = DirFilePath(session.board.settings, name);
  if (!session.board.disk.FindFile(path)) return totals;
  DisplaySwitches switches{session.run.options.show_unvalidated, session.run.options.show_flags};
  // Shown from the record's bytes in place: a listing decodes no text.
  AreaPass pass(session, path, PassKind::kReading);
  totals.count = ForEachRecord(pass.file(), [&](const uint8_t* record, int32_t) {
    EntryView entry = ViewFileEntry(record);
    totals.bytes += entry.size;
    ShowEntry(entry, switches, session.board.verbose, session.run.console);
  });
  pass.Finish();
  return totals;
}

void ListCommand(Session& session) {
  auto list = [&](const Area& area) { ListAreaBlock(session, area); };
  // A true result means the arguments settled what to list, so the configuration file is not read.
  if (ForEachAreaArgument(session, UnknownArea::kPassOver, list)) return;
  ForEachConfigLine(session, "QFX-LIST.CFG", [&](const std::string& line) {
    if (line.empty()) return;
    if (std::optional<Area> area = FindNamedArea(session, line, UnknownArea::kPassOver))
      list(*area);
  });
}

}  // namespace qfx
