/*
 * Turns the words of a command line or the lines of a configuration file into areas and hands each
 * to a callback. Names go through LookUpArea, which searches the catalogue; FindNamedArea adds the
 * messages for a name that is not there, and ForEachAreaArgument builds on that. The callbacks run
 * in order, one at a time, on an Area that lives only for the call.
 */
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

std::optional<Area> LookUpArea(Board& board, std::string_view typed_name) {
  AreaRecord record;
  std::string shown_path;
  // The name is cut to the room a record has and put in upper case before the search, so an
  // overlong or lower-case word can still match; the Area is given the word as typed.
  int32_t number =
      FindArea(board.disk, board.settings, UpperCase(Cut(typed_name, AreaRecord::kNameRoom)),
               &shown_path, &record, board.mode);
  if (number < 0) return std::nullopt;
  return Area(record, number, board.settings, typed_name);
}

void ForEachCatalogueArea(Board& board, const std::function<void(const Area&)>& visit) {
  // Read whole first, so the catalogue is closed while the areas are worked on.
  std::vector<AreaRecord> records = ReadAreaCatalogue(board.disk, board.settings);
  // An area's number is its place in the catalogue, counted from 0, so records must not be skipped
  // or reordered here.
  for (size_t i = 0; i < records.size(); ++i)
    visit(Area(records[i], static_cast<int32_t>(i), board.settings, records[i].name));
}

void WarnUnknownArea(Session& session, std::string_view word) {
  std::vector<std::string> names;
  for (AreaRecord& record : ReadAreaCatalogue(session.board.disk, session.board.settings))
    names.push_back(std::move(record.name));
  std::string text = "no file area " + std::string(word) + " in the catalogue";
  // Suggestions are sought for the cut, upper-case form, the same one LookUpArea searched for,
  // while the message shows the word in full.
  session.run.diagnostics.Warning(text +
                                  DidYouMean(UpperCase(Cut(word, AreaRecord::kNameRoom)), names));
}

// The warning goes to the diagnostics whatever `unknown` says; kSayIt only adds a line on the
// console before it.
std::optional<Area> FindNamedArea(Session& session, std::string_view word, UnknownArea unknown) {
  std::optional<Area> area = LookUpArea(session.board, word);
  if (area) return area;
  if (unknown == UnknownArea::kSayIt) {
    session.run.console.Write(word);
    session.run.console.Line(" does not exist as a file area");
  }
  WarnUnknownArea(session, word);
  return std::nullopt;
}

void WriteRecordLine(Console& console, const Area& area, std::string_view record_name,
                     std::string_view what) {
  console.Write(area.name);
  console.Write(' ');
  console.Write(record_name);
  console.Write(": ");
  console.Line(what);
}

void WriteAreaProgress(Console& console, const Area& area) {
  console.Write(area.name);
  console.Write(' ');
  console.Write(area.shown_path);
  console.Write(" - ");
}

// Returns whether any word was taken as an area name, found or not, which lets a caller tell "no
// areas given" from "none of them exist". Words starting with "/" are skipped, and `take_word`,
// when set, gets first claim on the others: one it accepts is neither looked up nor counted.
bool ForEachAreaArgument(Session& session, UnknownArea unknown,
                         const std::function<void(const Area&)>& visit,
                         const std::function<bool(const std::string&)>& take_word) {
  bool area_seen = false;
  for (size_t i = 1; i < session.run.args.size(); ++i) {
    const std::string& word = session.run.args[i];
    if (word[0] == '/') continue;
    if (take_word && take_word(word)) continue;
    area_seen = true;
    if (std::optional<Area> area = FindNamedArea(session, word, unknown)) visit(*area);
  }
  return area_seen;
}

void ForEachConfigLine(Session& session, const char* file_name,
                       const std::function<void(const std::string&)>& visit) {
  if (!session.board.disk.FindFile(file_name)) {
    session.run.console.Write("Error, could not find ");
    session.run.console.Line(file_name);
    std::optional<std::string> host = session.board.disk.MappedPath(file_name);
    session.run.diagnostics.Error(std::string(file_name) + (host ? " (" + *host + ")" : "") +
                                  ": no such file; name the areas on the command line");
    // Ends the run by exception, so a caller's code after ForEachConfigLine is not reached when
    // the file is missing.
    throw RunExit(1);
  }
  CheckedFile config(session.board.disk, file_name, OpenMode::kRead);
  // Edited on Linux as often as on DOS: a lone line feed ends a line too.
  DosTextReader lines(config, LineEnds::kLinuxToo);
  std::string line;
  while (lines.ReadLine(&line)) visit(line);
  config.Close();
}

}  // namespace qfx
