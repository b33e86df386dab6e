#include "commands/export.h"

#include <memory>
#include <optional>
#include <set>

#include "platform/command_line.h"
#include "platform/dos_error.h"
#include "platform/output_files.h"
#include "platform/run_error.h"
#include "present/export_html.h"
#include "present/export_json.h"
#include "store/dir_file.h"
#include "store/host_settings.h"
#include "store/text.h"
#include "store/verbose_store.h"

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

// A mistake on the command line: said on standard error, exit 1.
[[noreturn]] void UsageError(Diagnostics& diagnostics, const std::string& text) {
  diagnostics.Error("export: " + text + " (see qfx(1))");
  throw RunExit(1);
}

ExportOptions ParseOptions(const std::vector<std::string>& words, Diagnostics& diagnostics) {
  ExportOptions options;
  bool options_end = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_end || word.size() < 2 || (word[0] != '-' && word[0] != '/')) {
      for (std::string& name : SplitArguments({word})) options.areas.push_back(std::move(name));
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    if (word[0] == '/') UsageError(diagnostics, "the slash option " + word + " is not export's");
    if (word[1] != '-') UsageError(diagnostics, "unknown option " + word);

    size_t equals = word.find('=');
    std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (name != "format" && name != "output" && name != "since" && name != "link-prefix") {
      UsageError(diagnostics, "unknown option --" + name);
    }
    std::string value;
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      value = words[++i];
    } else {
      UsageError(diagnostics, "--" + name + " needs a value");
    }

    if (name == "format") {
      if (value == "json") {
        options.format = ExportOptions::Format::kJson;
      } else if (value == "html") {
        options.format = ExportOptions::Format::kHtml;
      } else {
        UsageError(diagnostics, "--format is json or html, not \"" + value + "\"");
      }
    } else if (name == "output") {
      if (value.empty()) UsageError(diagnostics, "--output needs a path");
      options.output = value;
    } else if (name == "since") {
      options.since = ParseIsoDate(value);
      if (!options.since) UsageError(diagnostics, "--since takes a date as YYYY-MM-DD");
    } else {
      if (value.empty() || !SafeLinkPrefix(value)) {
        UsageError(diagnostics,
                   "--link-prefix takes an http:// or https:// URL, or a relative one, "
                   "with no blank, quote or angle bracket");
      }
      options.link_prefix = value;
    }
  }
  if (options.format == ExportOptions::Format::kNone) {
    UsageError(diagnostics, "--format=json or --format=html is needed");
  }
  if (!options.link_prefix.empty() && options.format != ExportOptions::Format::kHtml) {
    UsageError(diagnostics, "--link-prefix is for --format=html");
  }
  return options;
}

class ConsoleExportSink : public ExportSink {
 public:
  explicit ConsoleExportSink(Console& console) : console_(console) {}
  void Put(std::string_view bytes) override { console_.Write(bytes); }

 private:
  Console& console_;
};

class FileExportSink : public ExportSink {
 public:
  explicit FileExportSink(const std::string& path) : file_(path) {}
  void Put(std::string_view bytes) override {
    if (!file_.Write(bytes.data(), bytes.size())) Fail(kWriteFault, "write", file_.path());
  }
  void Commit() { file_.Commit(); }

 private:
  ReplacementFile file_;
};

// The site's directory: made if missing; a file of the site's names that
// qfx did not write there is never replaced.
class DirectorySite : public SiteOutput {
 public:
  DirectorySite(std::string dir, Diagnostics& diagnostics)
      : dir_(std::move(dir)), diagnostics_(diagnostics) {
    MakeDirectories(dir_);
    Check("index.html", kHtmlHeader);
    Check("style.css", kCssHeader);
  }

  ExportSink& Begin(const std::string& name, std::string_view header) override {
    Check(name, header);
    file_.emplace(Path(name));
    return *file_;
  }
  void End() override {
    file_->Commit();
    file_.reset();
  }

 private:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Check(const std::string& name, std::string_view header) {
    std::string path = Path(name);
    if (ExamineOutput(path, header) != ExistingOutput::kOther) return;
    diagnostics_.Error("export: " + path +
                       " is there and was not written by qfx export: left alone");
    Fail(kAccessDenied, "create", path);
  }

  std::string dir_;
  Diagnostics& diagnostics_;
  std::optional<FileExportSink> file_;
};

// The areas to export: those named, once each and in the order named, or
// the whole catalogue. False when a name is not in the catalogue.
bool ChooseAreas(const ExportOptions& options, DiskInterface& disk, const HostSettings& settings,
                 Diagnostics& diagnostics, std::vector<ExportArea>* areas) {
  auto add = [&](int32_t number, const AreaRecord& record) {
    ExportArea area;
    area.number = number;
    area.record = record;
    area.dir_file = DirFilePath(settings, record.name);
    areas->push_back(std::move(area));
  };
  if (options.areas.empty()) {
    ForEachArea(disk, settings, add);
    return true;
  }
  bool all_found = true;
  std::set<int32_t> seen;
  for (const std::string& name : options.areas) {
    std::string path;
    AreaRecord record;
    std::string key = UpperCase(Cut(name, AreaRecord::kNameRoom));
    int32_t number = FindArea(disk, settings, key, &path, &record, OpenMode::kRead);
    if (number < 0) {
      diagnostics.Warning("export: " + name + " is not a file area of the catalogue");
      all_found = false;
    } else if (seen.insert(number).second) {
      add(number, record);
    }
  }
  return all_found;
}

// One area through the writer: its records in order, those uploaded on
// or after --since where it is given.
void ExportOneArea(ExportArea& area, const ExportOptions& options, DiskInterface& disk,
                   VerboseStore& verbose, Diagnostics& diagnostics, ExportWriter& writer) {
  area.dir_file_found = disk.FindFile(area.dir_file).has_value();
  writer.BeginArea(area);
  if (!area.dir_file_found) {
    diagnostics.Warning("export: " + area.record.name + ": no directory file " + area.dir_file +
                        ", exported with no files");
  } else {
    DirFile file(disk, area.dir_file, OpenMode::kRead);
    ForEachEntry(file, [&](const FileEntry& entry, int32_t) {
      if (options.since && (!DayIsDate(entry.added_day) || entry.added_day < *options.since)) {
        return;
      }
      writer.File(entry, verbose.ReadVerboseText(entry.verbose_offset, entry.verbose_length));
    });
    file.Close();
    verbose.EndReading();
  }
  writer.EndArea();
}

}  // namespace

void ExportCommand(const std::vector<std::string>& words, Platform platform) {
  ExportOptions options = ParseOptions(words, platform.diagnostics);
  HostSettings settings = LoadHostSettings(platform.disk, OpenMode::kRead);
  std::vector<ExportArea> areas;
  bool all_found = ChooseAreas(options, platform.disk, settings, platform.diagnostics, &areas);

  ExportBoard board;
  board.directory = WorkingDirectory();
  board.exported = platform.clock.Now();
  board.since = options.since;

  // Exactly one of these carries the output.
  std::optional<ConsoleExportSink> console_sink;
  std::optional<FileExportSink> file_sink;
  std::optional<DirectorySite> site;
  std::unique_ptr<ExportWriter> writer;
  if (options.format == ExportOptions::Format::kJson) {
    ExportSink* sink;
    if (options.output.empty() || options.output == "-") {
      sink = &console_sink.emplace(platform.console);
    } else {
      sink = &file_sink.emplace(options.output);
    }
    writer = std::make_unique<JsonExport>(*sink, board);
  } else {
    site.emplace(options.output.empty() ? kDefaultSite : options.output, platform.diagnostics);
    writer = std::make_unique<HtmlExport>(*site, board, options.link_prefix);
  }

  VerboseStore verbose(platform.disk, settings, OpenMode::kRead);
  for (ExportArea& area : areas) {
    ExportOneArea(area, options, platform.disk, verbose, platform.diagnostics, *writer);
  }
  writer->Finish();
  if (file_sink) file_sink->Commit();
  if (!all_found) throw RunExit(1);
}

}  // namespace qfx
