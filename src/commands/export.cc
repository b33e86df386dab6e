/*
 * Writes the areas and their records out as JSON, as HTML pages or as a text list. ExportCommand
 * parses the options, opens the one output they ask for and puts an ExportWriter for the format on
 * top of it. ExportOneArea then passes each area through that writer, which alone knows the
 * format. The writer is finished before its output is committed, so a run that throws earlier
 * never gets to the commit.
 */
#include "commands/export.h"

#include <algorithm>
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
#include "present/export_text_list.h"
#include "store/area_catalogue.h"
#include "store/area_folder.h"

namespace qfx {

namespace {

constexpr const char* kDefaultSite = "qfx-html";

// The optional members tell an option not given from one given, so that the defaults of
// TextListOptions and SiteOptions stay in force.
struct ExportOptions {
  enum class Format { kNone, kJson, kHtml, kText } format = Format::kNone;
  std::string output;  // empty: standard output (json, text) or qfx-html (html)
  std::optional<DayNumber> since;
  std::optional<int64_t> new_days;
  std::string link_prefix;
  std::optional<std::string> title;  // UTF-8, made safe
  std::optional<int64_t> page_size;
  std::string stylesheet;
  bool utf8 = false;
  bool encoding_given = false;
  std::vector<std::string> areas;
};

// A count of digits alone, from `low` to `high`.
std::optional<int64_t> ParseCount(std::string_view text, int64_t low, int64_t high) {
  // Nine digits make at most 999999999, so the sum cannot overflow. Leading zeros count as digits:
  // "0000000005" is refused for its length.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return std::nullopt;
  return n;
}

// The words after the command word.
ExportOptions ParseOptions(Session& session) {
  const std::vector<std::string> known = {"--format",      "--output",     "--since",
                                          "--link-prefix", "--title",      "--page-size",
                                          "--new-days",    "--stylesheet", "--encoding"};
  std::vector<std::string> words(session.run.args.begin() + 1, session.run.args.end());
  ExportOptions options;
  bool options_end = false;
  std::vector<std::string> given;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" or "/" is an area word, and so is everything after "--", even if it looks like an
    // option.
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

    // The first '=' splits the word, so "--title=A=B" gives the title "A=B". Without one, substr
    // up to npos takes the whole word as the name.
    size_t equals = word.find('=');
    std::string name = word.substr(0, equals);
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      UnknownOption(session, word, known);
    }
    name = name.substr(2);
    std::string value;
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      // Taken as the value even when it begins with a dash, so "--output -" works as "--output=-"
      // does.
      value = words[++i];
    } else {
      UsageError(session, "--" + name + " needs a value");
    }
    // Remembered by name because --format may come after the options that depend on it; they are
    // checked once all words are read.
    given.push_back(name);

    if (name == "format") {
      if (value == "json") {
        options.format = ExportOptions::Format::kJson;
      } else if (value == "html") {
        options.format = ExportOptions::Format::kHtml;
      } else if (value == "text") {
        options.format = ExportOptions::Format::kText;
      } else {
        UsageError(session, "--format is json, html or text, not \"" + value + "\"");
      }
    } else if (name == "output") {
      if (value.empty()) UsageError(session, "--output needs a path");
      options.output = value;
    } else if (name == "since") {
      options.since = ParseIsoDate(value);
      if (!options.since) UsageError(session, "--since takes a date as YYYY-MM-DD");
    } else if (name == "new-days") {
      options.new_days = ParseCount(value, 0, 36500);
      if (!options.new_days) UsageError(session, "--new-days takes a number of days, 0 to 36500");
    } else if (name == "page-size") {
      options.page_size = ParseCount(value, 1, 1000000);
      if (!options.page_size) {
        UsageError(session, "--page-size takes a number of files, 1 to 1000000");
      }
    } else if (name == "title") {
      // Any bytes may come on a command line; a page and a list get text.
      std::string title;
      AppendLinuxText(title, value);
      if (title.empty()) UsageError(session, "--title needs a text");
      options.title = title;
    } else if (name == "stylesheet") {
      if (value.empty()) UsageError(session, "--stylesheet needs a path");
      options.stylesheet = value;
    } else if (name == "encoding") {
      if (value == "cp437") {
        options.utf8 = false;
      } else if (value == "utf8" || value == "utf-8") {
        options.utf8 = true;
      } else {
        UsageError(session, "--encoding is cp437 or utf8, not \"" + value + "\"");
      }
      options.encoding_given = true;
    } else {
      // What is left here is --link-prefix, since unknown names were turned away above. A name
      // added to `known` needs a branch of its own before this one.
      if (value.empty() || !SafeLinkPrefix(value)) {
        UsageError(session,
                   "--link-prefix takes an http:// or https:// URL, or a relative one, "
                   "with no blank, quote or angle bracket");
      }
      options.link_prefix = value;
    }
  }
  using Format = ExportOptions::Format;
  if (options.format == Format::kNone) {
    UsageError(session, "--format=json, --format=html or --format=text is needed");
  }
  // Each option is for the formats that have what it changes.
  struct OptionFormats {
    const char* name;
    bool json, html, text;
    const char* formats;
  };
  static constexpr OptionFormats kFor[] = {
      {"link-prefix", false, true, false, "--format=html"},
      {"page-size", false, true, false, "--format=html"},
      {"stylesheet", false, true, false, "--format=html"},
      {"title", false, true, true, "--format=html and --format=text"},
      {"new-days", false, true, true, "--format=html and --format=text"},
      {"encoding", false, false, true, "--format=text"},
  };
  // With --format=json, --title ends here with "--title is for --format=html and --format=text".
  // --since and --output are not in the table, as they go with every format.
  for (const OptionFormats& o : kFor) {
    bool allowed = options.format == Format::kJson   ? o.json
                   : options.format == Format::kHtml ? o.html
                                                     : o.text;
    if (!allowed && std::find(given.begin(), given.end(), o.name) != given.end()) {
      UsageError(session, std::string("--") + o.name + " is for " + o.formats);
    }
  }
  // In a text list --new-days is turned into the same starting day that --since sets. In HTML they
  // do different things and may be given together.
  if (options.format == Format::kText && options.since && options.new_days) {
    UsageError(session, "--since and --new-days both say where a new files list begins: give one");
  }
  return options;
}

// One area through the writer: its records in order, those uploaded on
// or after --since where it is given, and for the public those it may
// see, counted first.
void ExportOneArea(Session& session, const Area& area, std::optional<DayNumber> since,
                   ExportWriter& writer) {
  bool for_public = writer.ForThePublic();
  auto exported = [&](const EntryView& entry) {
    // With --since, a record whose day is no date is left out, as it cannot be placed; without it,
    // such a record stays in. The day of --since itself is included.
    if (since && (!DayIsDate(entry.added_day) || entry.added_day < *since)) return false;
    return !for_public || ShownToThePublic(entry);
  };
  AreaFacts facts;
  // Export reads the directory file of the catalogue's name.
  facts.dir_file_found = session.board.disk.FindFile(area.dir_file_path).has_value();
  if (!facts.dir_file_found) {
    session.run.diagnostics.Warning(area.name + ": no directory file " + area.dir_file_path +
                                    ", exported with no files");
    // The area is still begun and ended, so the writer hears of it, with dir_file_found false and
    // no File call.
    writer.BeginArea(area, facts);
    writer.EndArea();
    return;
  }
  // Lives until this function returns, as `facts` points to it; a writer must not use that pointer
  // after EndArea.
  AreaFolder folder;
  if (writer.LinksFiles()) {
    // A failed read is a warning, and the area is exported all the same. The folder is handed over
    // in either case.
    if (folder.Read(session.board.disk, area.full_path) != 0) {
      session.run.diagnostics.Warning(area.name + ": its directory " + area.full_path +
                                      " cannot be read: its files are shown offline");
    }
    facts.folder = &folder;
  }
  // Exported from the record's bytes in place: no text is decoded.
  AreaPass pass(session, area.dir_file_path, PassKind::kReading);
  // BeginArea takes the totals before the first File call, hence a walk ahead of the one that
  // writes. Both walks use the same test in the same pass. For a writer that is not for the public
  // this walk is skipped, and the totals stay as AreaFacts sets them.
  if (for_public) {
    ForEachRecord(pass.file(), [&](const uint8_t* record, int32_t) {
      EntryView entry = ViewFileEntry(record);
      if (!exported(entry)) return;
      ++facts.files;
      facts.bytes += entry.size;
    });
  }
  writer.BeginArea(area, facts);
  ForEachRecord(pass.file(), [&](const uint8_t* record, int32_t) {
    EntryView entry = ViewFileEntry(record);
    if (!exported(entry)) return;
    writer.File(entry,
                session.board.verbose.ReadVerboseText(entry.verbose_offset, entry.verbose_length));
  });
  pass.Finish();
  writer.EndArea();
}

}  // namespace

// The board's directory as people know it: where QF.DAT is.
std::string BoardDirectory(DiskInterface& disk) {
  // The result carries no slash at its end, except for the root: "/srv/board/QF.DAT" gives
  // "/srv/board", while "/QF.DAT" has its slash at 0 and would otherwise give an empty path.
  std::optional<std::string> settings = disk.MappedPath("QF.DAT");
  if (!settings) return WorkingDirectory();
  size_t slash = settings->find_last_of('/');
  return slash == 0 ? "/" : settings->substr(0, slash);
}

void ExportCommand(Session& session) {
  using Format = ExportOptions::Format;
  ExportOptions options = ParseOptions(session);

  ExportBoard board;
  board.directory = BoardDirectory(session.board.disk);
  board.exported = session.run.clock.Now();
  board.since = options.since;
  CivilDate today = session.run.clock.Today();
  DayNumber today_day = DayFromDate(today.month, today.day, today.year);
  // The text list leaves older records out altogether. With --new-days=7 the first day is today
  // minus 7, and as that day is included the list covers eight dates up to today.
  if (options.format == Format::kText && options.new_days) {
    board.since = today_day - static_cast<DayNumber>(*options.new_days);
  }
  // A relative path is taken from the board, as every other path.
  auto board_path = [&](const std::string& path) {
    // Callers pass a path that is not empty: an empty --stylesheet is passed over, and an empty
    // --output means standard output or the default site.
    return path[0] == '/' ? path : board.directory + "/" + path;
  };
  // The user's stylesheet is opened first: a wrong name stops the run
  // before a page is written.
  std::optional<InputFile> stylesheet;
  if (!options.stylesheet.empty()) {
    stylesheet.emplace(board_path(options.stylesheet), session.run.diagnostics);
  }

  // Exactly one of these carries the output.
  std::optional<ConsoleExportSink> console_sink;
  std::optional<BoardTextExportSink> board_text_sink;
  std::optional<FileExportSink> file_sink;
  std::optional<DirectorySite> site;
  // Declared after the sinks, the site and the stylesheet it may refer to, so it is destroyed
  // before them.
  std::unique_ptr<ExportWriter> writer;
  // Opens the output when called, which the JSON and text branches do once each; an HTML run never
  // creates a sink. No --output and "-" both mean standard output.
  auto stream = [&]() -> ExportSink& {
    if (!options.output.empty() && options.output != "-") {
      return file_sink.emplace(board_path(options.output), session.run.dry_run,
                               session.run.diagnostics);
    }
    // A list in the board's bytes is shown on a terminal as the console
    // shows the board's text.
    if (options.format == Format::kText && !options.utf8) {
      return board_text_sink.emplace(session.run.console);
    }
    return console_sink.emplace(session.run.console);
  };
  if (options.format == Format::kJson) {
    writer = std::make_unique<JsonExport>(stream(), board);
  } else if (options.format == Format::kText) {
    TextListOptions list;
    if (options.title) list.title = *options.title;
    list.utf8 = options.utf8;
    writer = std::make_unique<TextListExport>(stream(), board, list);
  } else {
    site.emplace(board_path(options.output.empty() ? kDefaultSite : options.output),
                 session.run.dry_run, session.run.diagnostics);
    SiteOptions site_options;
    if (options.title) site_options.title = *options.title;
    site_options.link_prefix = options.link_prefix;
    if (options.page_size) site_options.page_size = *options.page_size;
    if (options.new_days) site_options.new_days = *options.new_days;
    // Worked out from site_options, not from the option, so it also holds when --new-days was not
    // given. It drops no record: ExportOneArea filters by board.since alone.
    site_options.new_since = today_day - static_cast<DayNumber>(site_options.new_days);
    if (stylesheet) site_options.stylesheet = &*stylesheet;
    writer = std::make_unique<HtmlExport>(*site, board, site_options, session.run.diagnostics);
  }

  // The catalogue is read here for its size alone, as the total for Progress; ForEachCatalogueArea
  // does the walk below.
  int64_t areas = options.areas.empty()
                      ? std::ssize(ReadAreaCatalogue(session.board.disk, session.board.settings))
                      : std::ssize(options.areas);
  Progress progress(session.run.diagnostics, "export", areas);
  auto export_area = [&](const Area& area) {
    ExportOneArea(session, area, board.since, *writer);
    progress.Add();
  };
  bool all_found = true;
  if (options.areas.empty()) {
    ForEachCatalogueArea(session.board, export_area);
  } else {
    std::set<int32_t> done;  // an area named twice is exported once
    for (const std::string& word : options.areas) {
      // A name that is not found does not stop the run: the others are still exported, and the
      // failure is told by the exit status at the end.
      std::optional<Area> area = FindNamedArea(session, word, UnknownArea::kPassOver);
      if (!area) all_found = false;
      // insert() gives false for a number already in the set, so two words that find the same area
      // export it once, at the place of the first.
      if (area && done.insert(area->number).second) export_area(*area);
    }
  }
  // Comes before Commit and the site's Finish, so that whatever the writer still has to put out
  // reaches its output first. The exit with 1 follows both, so a wrong area name does not cost the
  // user the areas that were exported.
  writer->Finish();
  if (file_sink) file_sink->Commit();
  if (site) site->Finish();
  // Every area that was there is exported; a name that was not is a
  // failed run for a script to see.
  if (!all_found) throw RunExit(1);
}

}  // namespace qfx
