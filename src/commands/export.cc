#include "commands/export.h"

#include <memory>
#include <optional>
#include <set>

#include "commands/area.h"
#include "commands/area_pass.h"
#include "commands/usage_error.h"
#include "platform/dos_error.h"
#include "platform/output_files.h"
#include "platform/progress.h"
#include "platform/run_error.h"
#include "present/export_html.h"
#include "present/export_json.h"
#include "present/export_output.h"
#include "present/export_text.h"
#include "store/area_catalogue.h"

namespace qfx {

namespace {

constexpr const char* kDefaultSite = "qfx-html";

struct ExportOptions {
  enum class Format { kNone, kJson, kHtml } format = Format::kNone;
  std::string output;  // empty: standard output (json) or qfx-html (html)
  std::optional<DayNumber> since;
  std::string link_prefix;
  std::vector<std::string> areas;
};

// The words after the command word.
ExportOptions ParseOptions(Session& session) {
  const std::vector<std::string> known = {"--format", "--output", "--since", "--link-prefix"};
  std::vector<std::string> words(session.run.args.begin() + 1, session.run.args.end());
  ExportOptions options;
  bool options_end = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_end || word.size() < 2 || (word[0] != '-' && word[0] != '/')) {
      options.areas.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    if (word[0] == '/') UsageError(session, "the slash option " + word + " is not export's");
    if (word[1] != '-') UnknownOption(session, word, known);

    size_t equals = word.find('=');
    std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (name != "format" && name != "output" && name != "since" && name != "link-prefix") {
      UnknownOption(session, word, known);
    }
    std::string value;
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      value = words[++i];
    } else {
      UsageError(session, "--" + name + " needs a value");
    }

    if (name == "format") {
      if (value == "json") {
        options.format = ExportOptions::Format::kJson;
      } else if (value == "html") {
        options.format = ExportOptions::Format::kHtml;
      } else {
        UsageError(session, "--format is json or html, not \"" + value + "\"");
      }
    } else if (name == "output") {
      if (value.empty()) UsageError(session, "--output needs a path");
      options.output = value;
    } else if (name == "since") {
      options.since = ParseIsoDate(value);
      if (!options.since) UsageError(session, "--since takes a date as YYYY-MM-DD");
    } else {
      if (value.empty() || !SafeLinkPrefix(value)) {
        UsageError(session,
                   "--link-prefix takes an http:// or https:// URL, or a relative one, "
                   "with no blank, quote or angle bracket");
      }
      options.link_prefix = value;
    }
  }
  if (options.format == ExportOptions::Format::kNone) {
    UsageError(session, "--format=json or --format=html is needed");
  }
  if (!options.link_prefix.empty() && options.format != ExportOptions::Format::kHtml) {
    UsageError(session, "--link-prefix is for --format=html");
  }
  return options;
}

// One area through the writer: its records in order, those uploaded on
// or after --since where it is given.
void ExportOneArea(Session& session, const Area& area, std::optional<DayNumber> since,
                   ExportWriter& writer) {
  // Export reads the directory file of the catalogue's name.
  bool dir_file_found = session.board.disk.FindFile(area.dir_file_path).has_value();
  writer.BeginArea(area, dir_file_found);
  if (dir_file_found) {
    // Exported from the record's bytes in place: no text is decoded.
    AreaPass pass(session, area.dir_file_path, PassKind::kReading);
    ForEachRecord(pass.file(), [&](const uint8_t* record, int32_t) {
      EntryView entry = ViewFileEntry(record);
      if (since && (!DayIsDate(entry.added_day) || entry.added_day < *since)) return;
      writer.File(
          entry, session.board.verbose.ReadVerboseText(entry.verbose_offset, entry.verbose_length));
    });
    pass.Finish();
  } else {
    session.run.diagnostics.Warning(area.name + ": no directory file " + area.dir_file_path +
                                    ", exported with no files");
  }
  writer.EndArea();
}

}  // namespace

// The board's directory as people know it: where QF.DAT is.
std::string BoardDirectory(DiskInterface& disk) {
  std::optional<std::string> settings = disk.MappedPath("QF.DAT");
  if (!settings) return WorkingDirectory();
  size_t slash = settings->find_last_of('/');
  return slash == 0 ? "/" : settings->substr(0, slash);
}

void ExportCommand(Session& session) {
  ExportOptions options = ParseOptions(session);

  ExportBoard board;
  board.directory = BoardDirectory(session.board.disk);
  board.exported = session.run.clock.Now();
  board.since = options.since;
  // A relative output path is taken from the board, as every other path.
  auto output_path = [&](const std::string& path) {
    return path[0] == '/' ? path : board.directory + "/" + path;
  };

  // Exactly one of these carries the output.
  std::optional<ConsoleExportSink> console_sink;
  std::optional<FileExportSink> file_sink;
  std::optional<DirectorySite> site;
  std::unique_ptr<ExportWriter> writer;
  if (options.format == ExportOptions::Format::kJson) {
    ExportSink* sink;
    if (options.output.empty() || options.output == "-") {
      sink = &console_sink.emplace(session.run.console);
    } else {
      sink = &file_sink.emplace(output_path(options.output), session.run.dry_run,
                                session.run.diagnostics);
    }
    writer = std::make_unique<JsonExport>(*sink, board);
  } else {
    site.emplace(output_path(options.output.empty() ? kDefaultSite : options.output),
                 session.run.dry_run, session.run.diagnostics);
    writer = std::make_unique<HtmlExport>(*site, board, options.link_prefix);
  }

  int64_t areas = options.areas.empty()
                      ? std::ssize(ReadAreaCatalogue(session.board.disk, session.board.settings))
                      : std::ssize(options.areas);
  Progress progress(session.run.diagnostics, "export", areas);
  auto export_area = [&](const Area& area) {
    ExportOneArea(session, area, options.since, *writer);
    progress.Add();
  };
  bool all_found = true;
  if (options.areas.empty()) {
    ForEachCatalogueArea(session.board, export_area);
  } else {
    std::set<int32_t> done;  // an area named twice is exported once
    for (const std::string& word : options.areas) {
      std::optional<Area> area = FindNamedArea(session, word, UnknownArea::kPassOver);
      if (!area) all_found = false;
      if (area && done.insert(area->number).second) export_area(*area);
    }
  }
  writer->Finish();
  if (file_sink) file_sink->Commit();
  if (site) site->Finish();
  // Every area that was there is exported; a name that was not is a
  // failed run for a script to see.
  if (!all_found) throw RunExit(1);
}

}  // namespace qfx
