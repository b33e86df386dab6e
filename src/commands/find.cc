/*
 * Searches the records of the board's areas for patterns and prints the matches, as console lines
 * or as one JSON document. FindCommand parses the words, settles the list of areas, then walks
 * each directory file in a reading pass and hands each matching record to HitOutput. Options,
 * patterns and area names are all checked before the first record is read, so a usage error comes
 * ahead of any output. HitOutput also counts the matches, and that count decides the exit code.
 */
#include "commands/find.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "commands/area.h"
#include "commands/area_pass.h"
#include "commands/command_words.h"
#include "commands/export.h"
#include "commands/usage_error.h"
#include "platform/nearest_words.h"
#include "platform/run_error.h"
#include "present/export_json.h"
#include "present/export_output.h"
#include "present/found_record.h"
#include "store/area_catalogue.h"
#include "store/description_text.h"
#include "store/record_search.h"
#include "store/text.h"

namespace qfx {

namespace {

constexpr LongOption kFindOptions[] = {{"format", true}, {"area", true}};

struct FindOptions {
  bool json = false;
  std::vector<std::string> areas;
  std::vector<SearchPattern> patterns;
};

FindOptions ParseFindOptions(Session& session) {
  CommandWords words = ReadCommandWords(session, kFindOptions);
  FindOptions options;
  for (const CommandWords::Given& given : words.options) {
    if (given.name == "format") {
      if (given.value != "text" && given.value != "json")
        UsageError(session, "--format is text or json, not \"" + given.value + "\"");
      options.json = given.value == "json";
    } else if (given.value.empty()) {
      UsageError(session, "--area needs an area name");
    } else {
      options.areas.push_back(given.value);
    }
  }
  if (words.operands.empty()) UsageError(session, "give a PATTERN to find");
  for (const std::string& word : words.operands) {
    std::string why;
    // The pattern is converted to CP437 before the search is built; a word that cannot be
    // converted ends the run with the reason given in `why`.
    std::optional<std::string> cp437 = Cp437FromUtf8(word, &why);
    if (!cp437) UsageError(session, "pattern \"" + word + "\": " + why);
    options.patterns.emplace_back(*cp437);
  }
  return options;
}

// A name --area gives that the catalogue lacks, with its nearest names.
[[noreturn]] void RefuseUnknownArea(Session& session, const std::string& name) {
  std::vector<std::string> names;
  for (AreaRecord& record : ReadAreaCatalogue(session.board.disk, session.board.settings))
    names.push_back(std::move(record.name));
  // The name is upper-cased and cut to the catalogue's name length first, so that it is compared
  // with the names in the form they can have there.
  UsageError(session, "no file area " + name + " in the catalogue" +
                          DidYouMean(UpperCase(Cut(name, AreaRecord::kNameRoom)), names));
}

// The areas to search, in order, each once; a name the catalogue lacks
// ends the run before anything is searched.
std::vector<Area> AreasToSearch(Session& session, const std::vector<std::string>& names) {
  std::vector<Area> areas;
  if (names.empty()) {
    ForEachCatalogueArea(session.board, [&areas](const Area& area) { areas.push_back(area); });
    return areas;
  }
  std::set<int32_t> seen;
  for (const std::string& name : names) {
    std::optional<Area> area = LookUpArea(session.board, name);
    if (!area) RefuseUnknownArea(session, name);
    // Areas are told apart by number, not by the name typed, so two spellings that reach one area
    // search it once, at the place of the first.
    if (seen.insert(area->number).second) areas.push_back(std::move(*area));
  }
  return areas;
}

// Where the hits go: lines on the console, or the export's JSON writer,
// which gets an area only once a record of it is found.
class HitOutput {
 public:
  HitOutput(Session& session, bool json) : session_(session) {
    if (!json) return;
    ExportBoard board;
    board.directory = BoardDirectory(session.board.disk);
    board.exported = session.run.clock.Now();
    sink_.emplace(session.run.console);
    writer_ = std::make_unique<JsonExport>(*sink_, board);
  }

  void Hit(const Area& area, const EntryView& entry) {
    ++hits_;
    if (!writer_) {
      ShowFoundRecord(area.name, entry, session_.run.console);
      return;
    }
    // Hits of one area arrive together, so a change of number closes one area and opens the next.
    // Hits in areas 3, 3 and 7 give begin 3, two files, end 3, begin 7, one file; Finish ends 7.
    if (begun_ != area.number) {
      if (begun_ >= 0) writer_->EndArea();
      begun_ = area.number;
      writer_->BeginArea(area, true);
    }
    writer_->File(
        entry, session_.board.verbose.ReadVerboseText(entry.verbose_offset, entry.verbose_length));
  }

  // Needed even without a hit: the JSON document is still completed, with no area to end while
  // begun_ is -1.
  void Finish() {
    if (!writer_) return;
    if (begun_ >= 0) writer_->EndArea();
    writer_->Finish();
  }

  int64_t hits() const { return hits_; }

 private:
  Session& session_;
  // Declared before writer_, which is built on it: members are destroyed in reverse order, so the
  // writer goes first.
  std::optional<ConsoleExportSink> sink_;
  std::unique_ptr<ExportWriter> writer_;
  int32_t begun_ = -1;
  int64_t hits_ = 0;
};

}  // namespace

void FindCommand(Session& session) {
  FindOptions options = ParseFindOptions(session);
  std::vector<Area> areas = AreasToSearch(session, options.areas);
  RecordSearch search(std::move(options.patterns));
  HitOutput output(session, options.json);
  for (const Area& area : areas) {
    if (!session.board.disk.FindFile(area.dir_file_path)) {
      // Every area's is looked for only when none is named.
      if (!options.areas.empty())
        session.run.diagnostics.Warning(area.name + ": no directory file " + area.dir_file_path);
      continue;
    }
    AreaPass pass(session, area.dir_file_path, PassKind::kReading);
    ForEachRecord(pass.file(), [&](const uint8_t* record, int32_t) {
      EntryView entry = ViewFileEntry(record);
      // Passed as a function, so the long description is read only if the search asks for it.
      auto long_text = [&] {
        return session.board.verbose.ReadVerboseText(entry.verbose_offset, entry.verbose_length);
      };
      if (search.Matches(entry, long_text)) output.Hit(area, entry);
    });
    pass.Finish();
  }
  output.Finish();
  // Thrown after Finish, so the JSON output is complete even when the run ends with 1.
  if (output.hits() == 0) throw RunExit(1);
}

}  // namespace qfx
