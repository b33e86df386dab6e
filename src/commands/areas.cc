/*
 * Prints the area catalogue as an aligned table, or its bare names. The command splits its
 * arguments into the one option and area words, reads the catalogue once and walks it in catalogue
 * order, so the words choose areas but do not order the output. With names alone each match is
 * printed at once; otherwise RowOf turns it into a row of strings, held back until the column
 * widths are known.
 */
#include "commands/areas.h"

#include <algorithm>
#include <vector>

#include "commands/area.h"
#include "commands/usage_error.h"
#include "store/area_catalogue.h"
#include "store/dir_file.h"
#include "store/file_entry.h"
#include "store/text.h"

namespace qfx {

namespace {

struct AreaRow {
  std::string number;
  std::string name;
  std::string title;
  std::string path;
  std::string host;
  std::string records;
  std::string dir_file;
};

void Pad(Console& out, std::string_view text, size_t width) {
  out.Write(text);
  if (text.size() < width) out.Write(std::string(width - text.size(), ' '));
}

AreaRow RowOf(Session& session, int32_t number, const AreaRecord& area) {
  AreaRow row;
  AppendNumber(row.number, number);
  row.name = area.name;
  row.title = area.title;
  row.path = area.path;
  // Only the first kAreaPathRoom characters are mapped to a host path, while the PATH column shows
  // the stored path whole.
  std::string area_path(Cut(area.path, kAreaPathRoom));
  std::optional<std::string> host = session.board.disk.MappedPath(area_path);
  row.host = host ? *host : "drive not mapped";
  row.dir_file = DirFilePath(session.board.settings, area.name);
  std::optional<FoundFile> found;
  // A directory file on an unmapped drive is not looked for; its row reads as missing, just like a
  // file that is not there.
  if (session.board.disk.MappedPath(row.dir_file))
    found = session.board.disk.FindFile(row.dir_file);
  if (found) {
    // The division drops a partial record at the end: three records and a few bytes more count as
    // 3.
    AppendNumber(row.records, found->size / static_cast<int32_t>(FileEntry::kSize));
  } else {
    row.records.assign(1, '-');  // not = "-": GCC 12 warns of a false overlap
    row.dir_file += " (missing)";
  }
  return row;
}

}  // namespace

void AreasCommand(Session& session) {
  Console& out = session.run.console;
  bool names_only = false;
  std::vector<std::string> wanted;
  for (size_t i = 1; i < session.run.args.size(); ++i) {
    const std::string& argument = session.run.args[i];
    if (argument == "--names") {
      names_only = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      UnknownOption(session, argument, {"--names"});
    } else {
      // Upper-cased and cut to the room of a catalogue name, because the match below is an exact
      // comparison. A lone "-" also ends up here as an area word.
      wanted.push_back(UpperCase(Cut(argument, AreaRecord::kNameRoom)));
    }
  }

  std::vector<AreaRecord> areas = ReadAreaCatalogue(session.board.disk, session.board.settings);
  std::vector<bool> seen(wanted.size(), false);
  std::vector<AreaRow> rows;
  for (size_t i = 0; i < areas.size(); ++i) {
    if (!wanted.empty()) {
      auto it = std::find(wanted.begin(), wanted.end(), areas[i].name);
      if (it == wanted.end()) continue;
      seen[static_cast<size_t>(it - wanted.begin())] = true;
    }
    if (names_only) {
      out.Line(areas[i].name);
    } else {
      rows.push_back(RowOf(session, static_cast<int32_t>(i), areas[i]));
    }
  }
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (!seen[i]) WarnUnknownArea(session, wanted[i]);
  }
  if (names_only) return;

  AreaRow header{"#", "NAME", "TITLE", "PATH", "LINUX PATH", "RECORDS", "DIRECTORY FILE"};
  // The header is a row like the others, so a column is at least as wide as its heading, and the
  // subtractions below cannot go under zero.
  rows.insert(rows.begin(), header);
  size_t widths[6] = {};
  for (const AreaRow& row : rows) {
    const std::string* fields[6] = {&row.number, &row.name, &row.title,
                                    &row.path,   &row.host, &row.records};
    for (int f = 0; f < 6; ++f) widths[f] = std::max(widths[f], fields[f]->size());
  }
  for (const AreaRow& row : rows) {
    // Numbers to the right, text to the left; two blanks between columns.
    out.Write(std::string(widths[0] - row.number.size(), ' '));
    out.Write(row.number);
    out.Write("  ");
    // The width passed includes the gap: if the longest name is GAMES, the column is 5 wide and
    // padded to 7, which puts three blanks after NAME.
    Pad(out, row.name, widths[1] + 2);
    Pad(out, row.title, widths[2] + 2);
    Pad(out, row.path, widths[3] + 2);
    Pad(out, row.host, widths[4] + 2);
    out.Write(std::string(widths[5] - row.records.size(), ' '));
    out.Write(row.records);
    out.Write("  ");
    out.Line(row.dir_file);
  }
}

}  // namespace qfx
