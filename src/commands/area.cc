#include "commands/area.h"

#include <vector>

#include "platform/checked_file.h"
#include "platform/nearest_words.h"
#include "platform/run_error.h"
#include "store/area_catalogue.h"
#include "store/dir_file.h"
#include "store/dos_text.h"
#include "store/text.h"

namespace qfx {

std::optional<Area> LookUpArea(Session& session, std::string_view typed_name) {
  Area area;
  area.typed_name = std::string(typed_name);
  area.name = UpperCase(Cut(typed_name, AreaRecord::kNameRoom));
  AreaRecord record;
  area.number = FindArea(session.disk, session.settings, area.name, &area.shown_path, &record,
                         session.board_mode);
  if (area.number < 0) return std::nullopt;
  area.title = std::move(record.title);
  area.full_path = std::move(record.path);
  area.dir_file_path = DirFilePath(session.settings, area.name);
  return area;
}

void ForEachCatalogueArea(Session& session, const std::function<void(const Area&)>& visit) {
  // Read whole first, so the catalogue is closed while the areas are worked on.
  std::vector<Area> areas;
  int32_t number = 0;
  for (const AreaRecord& record : ReadAreaCatalogue(session.disk, session.settings)) {
    Area area;
    area.number = number++;
    area.typed_name = record.name;
    area.name = record.name;
    area.title = record.title;
    area.full_path = record.path;
    area.shown_path = std::string(Cut(record.path, kAreaPathRoom));
    area.dir_file_path = DirFilePath(session.settings, area.name);
    areas.push_back(std::move(area));
  }
  for (const Area& area : areas) visit(area);
}

void WarnUnknownArea(Session& session, std::string_view word) {
  std::vector<std::string> names;
  for (AreaRecord& record : ReadAreaCatalogue(session.disk, session.settings))
    names.push_back(std::move(record.name));
  std::string text = "no file area " + std::string(word) + " in the catalogue";
  session.diagnostics.Warning(text +
                              DidYouMean(UpperCase(Cut(word, AreaRecord::kNameRoom)), names));
}

std::optional<Area> FindNamedArea(Session& session, std::string_view word, UnknownArea unknown) {
  std::optional<Area> area = LookUpArea(session, word);
  if (area) return area;
  if (unknown == UnknownArea::kSayIt) {
    session.console.Write(word);
    session.console.Line(" does not exist as a file area");
  }
  WarnUnknownArea(session, word);
  return std::nullopt;
}

void WriteAreaProgress(Console& console, const Area& area) {
  console.Write(area.name);
  console.Write(' ');
  console.Write(area.shown_path);
  console.Write(" - ");
}

bool ForEachAreaArgument(Session& session, UnknownArea unknown,
                         const std::function<void(const Area&)>& visit,
                         const std::function<bool(const std::string&)>& take_word) {
  bool area_seen = false;
  for (size_t i = 1; i < session.args.size(); ++i) {
    const std::string& word = session.args[i];
    if (word[0] == '/') continue;
    if (take_word && take_word(word)) continue;
    area_seen = true;
    if (std::optional<Area> area = FindNamedArea(session, word, unknown)) visit(*area);
  }
  return area_seen;
}

void ForEachConfigLine(Session& session, const char* file_name,
                       const std::function<void(const std::string&)>& visit) {
  if (!session.disk.FindFile(file_name)) {
    session.console.Write("Error, could not find ");
    session.console.Line(file_name);
    std::optional<std::string> host = session.disk.MappedPath(file_name);
    session.diagnostics.Error(std::string(file_name) + (host ? " (" + *host + ")" : "") +
                              ": no such file; name the areas on the command line");
    throw RunExit(1);
  }
  CheckedFile config(session.disk, file_name, OpenMode::kRead);
  // Edited on Linux as often as on DOS: a lone line feed ends a line too.
  DosTextReader lines(config, LineEnds::kLinuxToo);
  std::string line;
  while (lines.ReadLine(&line)) visit(line);
  config.Close();
}

}  // namespace qfx
