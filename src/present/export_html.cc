/*
 * Turns a board's file areas into a static web site: pages of rows for each area, a list of new
 * files, an index and a stylesheet. Control runs through BeginArea, File for each record and
 * EndArea, then Finish once the last area is done. One page is open at a time, and its markup
 * gathers in one buffer that is handed to the page's sink when it is large and again at the page's
 * end. A new file's row is rendered a second time and set aside until all areas are known, since
 * only then can the list be ordered.
 */
#include "present/export_html.h"

#include <algorithm>
#include <cstring>

#include "store/area_folder.h"

namespace qfx {

namespace {

// A page goes out in writes this large: the page cache takes larger
// writes in larger pieces, which cost less to make and to drop again.
constexpr size_t kPutAt = 256 * 1024;

// Small and plain. The long descriptions need a monospace face that has
// the box-drawing and block characters, and lines that touch, so CP437
// art stays joined; an art block scrolls in its own box, never the page.
// Below 40em a row is a grid: name, size and date on a line, the
// description under them.
constexpr std::string_view kStylesheet =
    "body { font-family: system-ui, -apple-system, \"Segoe UI\", Roboto, \"DejaVu Sans\", "
    "sans-serif;\n"
    "       margin: 1rem; color: #1b1b1b; background: #fdfdfb; line-height: 1.4; }\n"
    "header { margin-bottom: .8rem; }\n"
    "header .site { margin: 0; font-weight: bold; font-size: 1.1rem; }\n"
    "header .site a { color: inherit; text-decoration: none; }\n"
    "h1 { font-size: 1.5rem; margin: 0 0 .5rem; overflow-wrap: anywhere; }\n"
    "nav, footer, .about { color: #555; font-size: .9rem; }\n"
    "nav a, nav strong, nav .gap { display: inline-block; margin: 0 .5rem .2rem 0; }\n"
    "table { border-collapse: collapse; margin: 1rem 0; width: 100%; }\n"
    "table.files { table-layout: fixed; }\n"
    "th, td { text-align: left; vertical-align: top; padding: .35rem .7rem;\n"
    "         border-bottom: 1px solid #ddd; }\n"
    "th { background: #eeeee8; }\n"
    "th.name { width: 8.5rem; }\n"
    "th.area { width: 6.5rem; }\n"
    "th.size { width: 5.5rem; }\n"
    "th.date { width: 6.5rem; }\n"
    ".num, .size { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }\n"
    ".date { white-space: nowrap; }\n"
    "td.name { font-family: \"DejaVu Sans Mono\", \"Cascadia Mono\", Consolas, Menlo, "
    "monospace;\n"
    "          overflow-wrap: anywhere; }\n"
    "td.desc, td.title { overflow-wrap: anywhere; }\n"
    ".flag { display: inline-block; font-size: .75rem; padding: 0 .35rem; margin-left: .4rem;\n"
    "        border: 1px solid #999; border-radius: .3rem; color: #444; }\n"
    ".offline { color: #8a1c1c; border-color: #c99; }\n"
    ".tag { color: #555; font-size: .85rem; margin-left: .4rem; }\n"
    "pre { font-family: \"DejaVu Sans Mono\", \"Cascadia Mono\", Consolas, Menlo, "
    "\"Noto Sans Mono\",\n"
    "      \"Liberation Mono\", \"Courier New\", monospace;\n"
    "      font-size: .85rem; line-height: 1.0; margin: .4rem 0 0; padding: .4rem;\n"
    "      background: #f3f3ee; white-space: pre; overflow-x: auto; max-width: 100%;\n"
    "      overflow-wrap: normal; }\n"
    "@media (min-width: 40em) { body { margin: 1.5rem 2rem; } }\n"
    "@media (max-width: 40em) {\n"
    "  table.files, table.files tbody, table.areas, table.areas tbody { display: block; }\n"
    "  table.files thead, table.areas thead { display: none; }\n"
    "  table.files tr, table.areas tr { display: grid; column-gap: .8rem; padding: .5rem 0;\n"
    "                                   border-bottom: 1px solid #ddd; }\n"
    "  table.files tr { grid-template-columns: minmax(0, 1fr) auto auto; }\n"
    "  table.areas tr { grid-template-columns: auto auto minmax(0, 1fr); }\n"
    "  table.files td, table.areas td { display: block; min-width: 0; padding: 0; border: 0; }\n"
    "  table.files td.area { order: 1; grid-column: 1 / -1; }\n"
    "  table.files td.desc { order: 2; grid-column: 1 / -1; }\n"
    "  table.areas td.title { grid-column: 1 / -1; }\n"
    "  .num, .size { text-align: left; }\n"
    "}\n";

// Compares codes instead of calling isalnum, so the locale plays no part and the bytes of a UTF-8
// character beyond ASCII are never taken for letters.
bool AsciiAlphaNumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Both quotes are here besides the three markup characters, so an escaped text can stand inside an
// attribute value as well as between tags.
constexpr TextEscape kHtmlEscapeTable[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"},
};
static_assert(EscapeSet::Valid(kHtmlEscapeTable));

const EscapeSet kHtmlEscapes(kHtmlEscapeTable);

// Room for a record's row but its link and long description: its texts
// coded, its numbers, date, flags and tags, and an area's cell.
constexpr size_t kRowRoom = ExportRoom(FileEntry::kNameRoom + FileEntry::kDescriptionRoom) + 1024;

// The file of page k (from 1) of the pages named `stem`.
std::string PageFile(std::string_view stem, int64_t page) {
  std::string name(stem);
  if (page > 1) name += "-page" + std::to_string(page);
  return name + ".html";
}

// Rounds up, and gives one page even for no records, so an empty area still has a page to link to.
// With a page size of 50, 100 records make 2 pages and 101 make 3. The page size must be at least
// 1, which the constructor sees to.
int64_t PagesFor(int64_t records, int64_t page_size) {
  return records <= page_size ? 1 : (records + page_size - 1) / page_size;
}

// The name serves twice, as a CSS class and as the visible word, and goes in unescaped, so it must
// be a plain word. The caller must already hold room for both copies and the tags around them.
char* PutFlag(char* at, std::string_view name) {
  at = PutLiteral(at, "<span class=\"flag ");
  std::memcpy(at, name.data(), name.size());
  at += name.size();
  *at++ = '"';
  *at++ = '>';
  std::memcpy(at, name.data(), name.size());
  at += name.size();
  return PutLiteral(at, "</span>");
}

}  // namespace

// Decides whether a prefix may start the links to files. Blanks, control characters, quotes, angle
// brackets, backquotes and backslashes are refused wherever they stand. A prefix with a scheme
// must then be http or https, in either case of letters, followed by "://".
bool SafeLinkPrefix(std::string_view prefix) {
  for (char c : prefix) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' ||
        c == '\\') {
      return false;
    }
  }
  size_t colon = prefix.find(':');
  // A colon names a scheme only when no slash, question mark or hash comes before it. "files/a:b"
  // is therefore relative and passes, while "javascript:x" is taken to have a scheme and is
  // refused.
  size_t path = prefix.find_first_of("/?#");
  if (colon == std::string_view::npos || (path != std::string_view::npos && path < colon)) {
    return true;  // relative: no scheme
  }
  std::string scheme;
  for (char c : prefix.substr(0, colon)) scheme.push_back(Lower(c));
  // rfind with position 0 can match only at the start, so this asks whether the rest begins with
  // "://". "http:/x" fails here.
  return (scheme == "http" || scheme == "https") && prefix.substr(colon).rfind("://", 0) == 0;
}

// Builds what comes before the file name in a link. With folder GAMES, "/files" has no placeholder
// and becomes "/files/GAMES/", while "/get?d={dir}&f=" becomes "/get?d=GAMES&f=" with nothing
// added, since a prefix with a placeholder lays out the whole link itself. Only the prefix is
// searched for placeholders, so a folder whose name looks like one is not expanded again.
std::string LinkBase(std::string_view prefix, std::string_view area_name, std::string_view folder) {
  static constexpr std::string_view kArea = "{area}";
  static constexpr std::string_view kDir = "{dir}";
  std::string base;
  bool placed = false;
  for (size_t i = 0; i < prefix.size();) {
    if (prefix.substr(i, kArea.size()) == kArea) {
      AppendUrlEscaped(base, area_name);
      i += kArea.size();
      placed = true;
    } else if (prefix.substr(i, kDir.size()) == kDir) {
      AppendUrlEscaped(base, folder);
      i += kDir.size();
      placed = true;
    } else {
      base.push_back(prefix[i++]);
    }
  }
  if (placed) return base;
  // An empty prefix gets no slash, which would make the link start at the server's root instead of
  // beside the page.
  if (!base.empty() && base.back() != '/') base.push_back('/');
  if (!folder.empty()) {
    AppendUrlEscaped(base, folder);
    base.push_back('/');
  }
  return base;
}

const EscapeSet& HtmlEscapes() { return kHtmlEscapes; }

void AppendHtmlEscaped(std::string& out, std::string_view utf8) {
  AppendEscaped(out, utf8, kHtmlEscapes);
}

// Keeps letters, digits and four marks, and writes each other byte as a percent sign and two hex
// digits: a blank becomes %20, and a two-byte character becomes two such groups. A slash is
// encoded too, so a name stays one segment of the path.
void AppendUrlEscaped(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : utf8) {
    if (AsciiAlphaNumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
      continue;
    }
    unsigned char u = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(kHex[u >> 4]);
    out.push_back(kHex[u & 15]);
  }
}

HtmlExport::HtmlExport(SiteOutput& site, const ExportBoard& board, SiteOptions options,
                       Diagnostics& diagnostics)
    : site_(site),
      board_(board),
      options_(std::move(options)),
      out_(kPutAt + 80 * 1024),
      new_rows_file_(diagnostics),
      new_row_(16 * 1024) {
  // PagesFor divides by this, and File compares against it to turn the page, so zero or less
  // becomes 1.
  if (options_.page_size < 1) options_.page_size = 1;
  // Taken from options_, as the parameter has been moved from. It is escaped once here because
  // each page uses it twice.
  AppendHtmlEscaped(site_title_, options_.title);
}

// Works through the shared escaped_ string, whose room is kept from call to call. What it held
// before is lost.
void HtmlExport::Escaped(std::string_view utf8) {
  escaped_.clear();
  AppendHtmlEscaped(escaped_, utf8);
  out_ += escaped_;
}

// Called between rows. The buffer is made 80 KiB larger than this mark, so a row of ordinary
// length that starts just below it fits without the buffer growing.
void HtmlExport::PutIfFull() {
  if (out_.size() >= kPutAt) Flush();
}

// Needs an open page: sink_ is set by BeginPage and is null again after EndPage.
void HtmlExport::Flush() {
  sink_->Put(out_.bytes());
  out_.Clear();
}

// The pages of an area: its name in lower case where that is letters,
// digits and "_" only and no other area has it; else by its number, which
// no such name can take. A page after the first adds "-pageN", which no
// other page's name can hold.
std::string HtmlExport::PageStem(const Area& area) {
  std::string stem;
  bool plain = !area.name.empty();
  for (char c : area.name) {
    if (!AsciiAlphaNumeric(c) && c != '_') plain = false;
    stem.push_back(Lower(c));
  }
  // "index" is kept for the site's own front page. Two areas whose names differ only in case would
  // share a stem, so the later one takes its number: GAMES gets "games", and a later Games with
  // number 7 gets "area-7".
  if (!plain || stem == "index" || stems_.count(stem) > 0) {
    stem = "area-" + std::to_string(area.number);
  }
  stems_.insert(stem);
  return stem;
}

// Opens the page's sink and writes everything down to its heading. On page 2 of 3 the title reads
// "Title, page 2 of 3 - Site"; the index passes an empty title and so shows the site's name alone.
// Both texts come in unescaped and are escaped here.
void HtmlExport::BeginPage(const Pager& pager, std::string_view heading, std::string_view title) {
  sink_ = &site_.Begin(PageFile(pager.stem, pager.page), kHtmlHeader);
  out_.Put(kHtmlHeader);
  out_.Put(
      "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"qfx\">\n<title>");
  Escaped(title);
  if (pager.pages > 1) {
    out_ += ", page ";
    out_.Done(PutExportNumber(out_.Room(20), pager.page));
    out_ += " of ";
    out_.Done(PutExportNumber(out_.Room(20), pager.pages));
  }
  if (!title.empty()) out_ += " - ";
  out_ += site_title_;
  out_ += "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n";
  if (pager.page > 1) {
    out_ += "<link rel=\"prev\" href=\"";
    out_ += PageFile(pager.stem, pager.page - 1);
    out_ += "\">\n";
  }
  if (pager.page < pager.pages) {
    out_ += "<link rel=\"next\" href=\"";
    out_ += PageFile(pager.stem, pager.page + 1);
    out_ += "\">\n";
  }
  out_ += "</head>\n<body>\n<header><p class=\"site\"><a href=\"index.html\">";
  out_ += site_title_;
  out_ +=
      "</a></p>\n<nav><a href=\"index.html\">All file areas</a> <a href=\"new-files.html\">"
      "New files</a></nav></header>\n<h1>";
  Escaped(heading);
  out_ += "</h1>\n";
}

// Page numbers: the first, the last and those near this one, with
// previous and next.
void HtmlExport::PageLinks(const Pager& pager) {
  // A single page needs no links, so callers need not ask first.
  if (pager.pages <= 1) return;
  out_ += "<nav class=\"pages\" aria-label=\"Pages\">Page ";
  out_.Done(PutExportNumber(out_.Room(20), pager.page));
  out_ += " of ";
  out_.Done(PutExportNumber(out_.Room(20), pager.pages));
  out_ += ":\n";
  auto link = [&](int64_t page, std::string_view text, std::string_view rel) {
    out_ += "<a href=\"";
    out_ += PageFile(pager.stem, page);
    if (!rel.empty()) {
      out_ += "\" rel=\"";
      out_ += rel;
    }
    out_ += "\">";
    out_ += text;
    out_ += "</a>\n";
  };
  if (pager.page > 1) link(pager.page - 1, "Previous", "prev");
  bool gap = false;
  for (int64_t k = 1; k <= pager.pages; ++k) {
    // Two pages on either side of the current one are shown, besides the first and the last. Page
    // 10 of 20 gives 1, a gap, 8 to 12, a gap and 20.
    bool shown = k == 1 || k == pager.pages || (k >= pager.page - 2 && k <= pager.page + 2);
    if (!shown) {
      // One mark stands for a whole run of skipped pages; gap stays set until a page is shown
      // again.
      if (!gap) out_ += "<span class=\"gap\">\u2026</span>\n";
      gap = true;
      continue;
    }
    gap = false;
    if (k == pager.page) {
      out_ += "<strong aria-current=\"page\">";
      out_.Done(PutExportNumber(out_.Room(20), k));
      out_ += "</strong>\n";
    } else {
      std::string number = std::to_string(k);
      link(k, number, "");
    }
  }
  if (pager.page < pager.pages) link(pager.page + 1, "Next", "next");
  out_ += "</nav>\n";
}

void HtmlExport::EndPage(const Pager& pager) {
  PageLinks(pager);
  Stamp();
  // What is still in the buffer must reach the sink before the page is ended, or the page would
  // lose its tail and the next one would begin with it.
  Flush();
  site_.End();
  sink_ = nullptr;
}

// The pages are for the public: they say when, but not where on the
// server the board lies.
void HtmlExport::Stamp() {
  out_ += "<footer>Exported at <time>";
  scratch_.clear();
  AppendIsoTime(scratch_, board_.exported);
  out_ += scratch_;
  out_ += "</time>";
  if (board_.since) {
    out_ += "; files uploaded on or after <time>";
    out_.Done(PutIsoDate(out_.Room(10), *board_.since));
    out_ += "</time>";
  }
  out_ += ".</footer>\n</body>\n</html>\n";
}

// with_area must agree with whether Row is given an area page, or the heads and the cells would
// not line up.
void HtmlExport::TableHead(bool with_area) {
  out_ += "<table class=\"files\">\n<thead><tr><th class=\"name\">Name</th>";
  if (with_area) out_ += "<th class=\"area\">Area</th>";
  out_ +=
      "<th class=\"size\">Size</th><th class=\"date\">Uploaded</th>"
      "<th class=\"desc\">Description</th></tr></thead>\n<tbody>\n";
}

// Shows the rounded size, with the exact count of bytes in the cell's title. It takes the buffer
// as a parameter because Row writes to either of two.
void HtmlExport::SizeCell(ExportBuffer& out, int64_t bytes) {
  char* at = PutLiteral(out.Room(128), "<td class=\"size\" title=\"");
  at = PutGroupedNumber(at, bytes);
  at = bytes == 1 ? PutLiteral(at, " byte\">") : PutLiteral(at, " bytes\">");
  at = PutHumanSize(at, bytes);
  out.Done(PutLiteral(at, "</td>"));
}

// Starts the area's summary, which File adds to and WriteIndex reads at the end, and opens its
// first page. The number of pages comes from the count taken beforehand, since the first page
// already says how many there are.
void HtmlExport::BeginArea(const Area& area, const AreaFacts& facts) {
  AreaSummary summary;
  summary.number = area.number;
  AppendExportText(summary.name, area.name);
  AppendExportText(summary.title, area.title);
  if (summary.title.empty()) summary.title = summary.name;
  // Asked for once per area and then kept: PageStem records the stem as taken, so a second call
  // for the same area would answer with its number.
  summary.stem = PageStem(area);
  summary.dir_file_found = facts.dir_file_found;
  summary.pages = PagesFor(facts.files, options_.page_size);
  summary.counted = facts.files;
  summary.counted_bytes = facts.bytes;
  areas_.push_back(std::move(summary));

  // A null folder_ tells Row to make no links and to judge by the Offline flag alone.
  folder_ = LinksFiles() ? facts.folder : nullptr;
  link_base_.clear();
  if (folder_ != nullptr) {
    // The part of the links that all files of the area share is encoded and escaped once, then
    // copied into each row.
    AppendHtmlEscaped(link_base_,
                      LinkBase(options_.link_prefix, areas_.back().name, folder_->name()));
  }
  page_ = 1;
  BeginAreaPage();
}

void HtmlExport::BeginAreaPage() {
  const AreaSummary& s = areas_.back();
  Pager pager{s.stem, page_, s.pages};
  BeginPage(pager, s.title, s.title + " (" + s.name + ")");
  out_ += "<p class=\"about\">File area ";
  out_ += std::to_string(s.number);
  out_ += ", ";
  Escaped(s.name);
  if (s.dir_file_found) {
    out_ += ": ";
    out_.Done(PutGroupedNumber(out_.Room(28), s.counted));
    out_ += s.counted == 1 ? " file, " : " files, ";
    out_.Done(PutHumanSize(out_.Room(kHumanSizeRoom), s.counted_bytes));
  }
  out_ += ".</p>\n";
  if (!s.dir_file_found) {
    out_ += "<p>This area has no directory file, so it lists no files.</p>\n";
  }
  PageLinks(pager);
  on_page_ = 0;
  // The table is opened by the first row and not here, so a page without records gets a sentence
  // instead of an empty table.
  table_open_ = false;
}

void HtmlExport::EndAreaPage() {
  const AreaSummary& s = areas_.back();
  if (table_open_) {
    out_ += "</tbody>\n</table>\n";
  } else if (s.count == 0 && s.dir_file_found) {
    out_ += board_.since ? "<p>No files uploaded since then.</p>\n" : "<p>No files.</p>\n";
  } else if (s.count > 0) {
    // Fewer records came than were counted: the area changed meanwhile.
    out_ += "<p>No more files.</p>\n";
  }
  EndPage(Pager{s.stem, page_, s.pages});
}

// Renders one record either for its area's page (area_page null) or for the list of new files,
// where area_page is the file the area's cell links to. Both rows come from here, so they differ
// only in that cell.
void HtmlExport::Row(ExportBuffer& out, const EntryView& entry, std::string_view long_text,
                     const std::string* area_page) {
  std::optional<DiskName> on_disk;
  if (folder_ != nullptr) on_disk = folder_->Find(entry.name);
  // A file counts as offline when it is flagged so or when the area's folder does not hold it.
  // Past this test, a row that gets a link has both a folder and a name found on disk.
  bool offline = entry.flags.Has(Flag::kOffline) || (folder_ != nullptr && !on_disk);

  // The row is written in place, in room taken once for all of it but the
  // long description.
  char* at = PutLiteral(out.Room(kRowRoom + link_base_.size()), "<tr><td class=\"name\">");
  if (folder_ != nullptr && !offline) {
    at = PutLiteral(at, "<a href=\"");
    std::memcpy(at, link_base_.data(), link_base_.size());
    at += link_base_.size();
    // Done must come before the append, which writes after the bytes the buffer counts as held and
    // may move them to a larger array. The old pointer is useless after that, so room is taken
    // anew below.
    out.Done(at);
    // Percent-encoded, the name holds nothing HTML would take for markup.
    scratch_.clear();
    // The link uses the name found on disk, while the text shown is the record's own.
    AppendUrlEscaped(scratch_, on_disk->view());
    out += scratch_;
    at = PutLiteral(out.Room(kRowRoom), "\">");
    at = PutExportText(at, entry.name, kHtmlEscapes);
    at = PutLiteral(at, "</a>");
  } else {
    at = PutExportText(at, entry.name, kHtmlEscapes);
  }
  at = PutLiteral(at, "</td>");
  if (area_page != nullptr) {
    const AreaSummary& s = areas_.back();
    at = PutLiteral(at, "<td class=\"area\"><a href=\"");
    out.Done(at);
    // Goes in unescaped: a page's file name is made only of letters, digits, "_", "-" and the dot
    // of its ending.
    out += *area_page;
    out += "\">";
    escaped_.clear();
    AppendHtmlEscaped(escaped_, s.name);
    out += escaped_;
    at = PutLiteral(out.Room(kRowRoom), "</a></td>");
  }
  out.Done(at);
  SizeCell(out, entry.size);
  at = PutLiteral(out.Room(kRowRoom), "<td class=\"date\">");
  // PutIsoDate gives null for a day that is no date, and a dash then fills the cell.
  if (char* date_end = PutIsoDate(at, entry.added_day)) {
    at = date_end;
  } else {
    *at++ = '-';
  }
  at = PutLiteral(at, "</td><td class=\"desc\">");
  at = PutExportText(at, entry.description, kHtmlEscapes);
  // Only what a caller may know: the other flags are the sysop's.
  if (entry.flags.Has(Flag::kFree)) at = PutFlag(at, "free");
  if (offline) at = PutFlag(at, "offline");
  out.Done(at);
  // A long description has no fixed limit in kRowRoom, so its room is taken by its own length. The
  // opening tag with its newline and the closing tag are six bytes each and fit in the 16 added.
  if (!long_text.empty()) {
    // The newline after <pre> is dropped by every parser, so a first line
    // that is empty keeps its place.
    char* to = PutLiteral(out.Room(ExportRoom(long_text.size()) + 16), "<pre>\n");
    to = PutExportLines(to, long_text, kHtmlEscapes, "\n");
    out.Done(PutLiteral(to, "</pre>"));
  }
  out += "</td></tr>\n";
}

// Adds one record to the area's current page and to its summary, and sets a second row aside when
// the record is new. A record that is not for the public changes nothing, not even the counts.
void HtmlExport::File(const EntryView& entry, std::string_view long_text) {
  if (!ShownToThePublic(entry)) return;
  AreaSummary& s = areas_.back();
  // A record past those counted stays on the last page.
  if (on_page_ >= options_.page_size && page_ < s.pages) {
    EndAreaPage();
    ++page_;
    BeginAreaPage();
  }
  if (!table_open_) {
    TableHead(false);
    table_open_ = true;
  }
  ++on_page_;
  ++s.count;
  s.bytes += entry.size;
  // Days that are no dates are kept out, so they can never pass for the newest upload.
  if (DayIsDate(entry.added_day) && (!s.has_newest || entry.added_day > s.newest)) {
    s.has_newest = true;
    s.newest = entry.added_day;
  }
  Row(out_, entry, long_text, nullptr);
  PutIfFull();

  if (DayIsDate(entry.added_day) && entry.added_day >= options_.new_since) {
    // Its row for the new files, with its area, put aside until every
    // area is done: only then are they put in order.
    std::string area_page = PageFile(s.stem, page_);
    new_row_.Clear();
    Row(new_row_, entry, long_text, &area_page);
    NewRow row;
    row.day = entry.added_day;
    // The row's place in order of arrival, which settles ties when the rows are sorted by day.
    row.order = static_cast<int64_t>(new_rows_.size());
    row.size = static_cast<uint32_t>(new_row_.size());
    // Only the day, order, size and offset stay in memory; the markup itself goes to the file and
    // is fetched by offset later.
    row.offset = new_rows_file_.Append(new_row_.bytes());
    new_rows_.push_back(row);
  }
}

void HtmlExport::EndArea() {
  EndAreaPage();
  // Pages that were counted but got no record still come, so no link to
  // them is broken.
  while (page_ < areas_.back().pages) {
    ++page_;
    BeginAreaPage();
    EndAreaPage();
  }
  folder_ = nullptr;
}

// To be called once, after the last EndArea: the list of new files and the index draw on what all
// areas left behind, and each step opens a page of its own.
void HtmlExport::Finish() {
  WriteStylesheet();
  WriteNewFiles();
  WriteIndex();
}

void HtmlExport::WriteStylesheet() {
  ExportSink& css = site_.Begin("style.css", kCssHeader);
  css.Put(kCssHeader);
  if (options_.stylesheet != nullptr) {
    // The free end of the page buffer serves as scratch space. Done is not called, so these bytes
    // are never counted as held and cannot turn up in a later page.
    char* room = out_.Room(64 * 1024);
    while (size_t n = options_.stylesheet->Read(room, 64 * 1024)) {
      css.Put(std::string_view(room, n));
    }
  } else {
    css.Put(kStylesheet);
  }
  site_.End();
}

void HtmlExport::WriteNewFiles() {
  // Newest first; on one day, as the areas and their records came.
  std::sort(new_rows_.begin(), new_rows_.end(), [](const NewRow& a, const NewRow& b) {
    return a.day != b.day ? a.day > b.day : a.order < b.order;
  });
  int64_t total = static_cast<int64_t>(new_rows_.size());
  // At least one page comes out even with no new files, since every page of the site links to this
  // one.
  int64_t pages = PagesFor(total, options_.page_size);
  // The same sentence stands on each page of the list, so it is built once.
  std::string about;
  AppendGroupedNumber(about, total);
  about += total == 1 ? " file" : " files";
  about += " uploaded on or after <time>";
  AppendIsoDate(about, options_.new_since);
  about += "</time>, the last ";
  about += std::to_string(options_.new_days);
  about += options_.new_days == 1 ? " day" : " days";
  about += ", newest first.";
  // Runs on across the pages, while k counts the rows of one page.
  size_t next = 0;
  for (int64_t page = 1; page <= pages; ++page) {
    Pager pager{kNewFilesStem, page, pages};
    BeginPage(pager, "New files", "New files");
    out_ += "<p class=\"about\">";
    out_ += about;
    out_ += "</p>\n";
    PageLinks(pager);
    if (total == 0) {
      out_ += "<p>No new files.</p>\n";
    } else {
      TableHead(true);
      for (int64_t k = 0; k < options_.page_size && next < new_rows_.size(); ++k, ++next) {
        const NewRow& row = new_rows_[next];
        // The row was finished markup when it was set aside, so it is read straight into the page
        // buffer with no further escaping.
        char* at = out_.Room(row.size);
        new_rows_file_.Read(row.offset, at, row.size);
        out_.Done(at + row.size);
        PutIfFull();
      }
      out_ += "</tbody>\n</table>\n";
    }
    EndPage(pager);
  }
}

void HtmlExport::WriteIndex() {
  Pager pager{"index", 1, 1};
  BeginPage(pager, options_.title, "");
  // The totals add up the records that were listed and not those counted beforehand, so they agree
  // with the table below.
  int64_t files = 0;
  int64_t bytes = 0;
  for (const AreaSummary& s : areas_) {
    files += s.count;
    bytes += s.bytes;
  }
  out_ += "<p class=\"about\">";
  out_ += std::to_string(areas_.size());
  out_ += areas_.size() == 1 ? " file area, " : " file areas, ";
  out_.Done(PutGroupedNumber(out_.Room(28), files));
  out_ += files == 1 ? " file, " : " files, ";
  out_.Done(PutHumanSize(out_.Room(kHumanSizeRoom), bytes));
  out_ += ". <a href=\"new-files.html\">";
  out_.Done(PutGroupedNumber(out_.Room(28), static_cast<int64_t>(new_rows_.size())));
  out_ += new_rows_.size() == 1 ? " new file" : " new files";
  out_ += "</a> in the last ";
  out_ += std::to_string(options_.new_days);
  out_ += options_.new_days == 1 ? " day.</p>\n" : " days.</p>\n";
  if (areas_.empty()) {
    out_ += "<p>No file areas.</p>\n";
  } else {
    out_ +=
        "<table class=\"areas\">\n<thead><tr><th class=\"title\">Area</th>"
        "<th class=\"num\">Files</th><th class=\"size\">Total size</th>"
        "<th class=\"date\">Newest upload</th></tr></thead>\n<tbody>\n";
    for (const AreaSummary& s : areas_) {
      out_ += "<tr><td class=\"title\"><a href=\"";
      out_ += PageFile(s.stem, 1);
      out_ += "\">";
      Escaped(s.title);
      out_ += "</a><span class=\"tag\">";
      Escaped(s.name);
      out_ += "</span></td><td class=\"num\">";
      // Tells an area that has no directory file from one that has an empty one, which shows 0.
      if (s.dir_file_found) {
        out_.Done(PutGroupedNumber(out_.Room(28), s.count));
      } else {
        out_ += "no directory file";
      }
      out_ += "</td>";
      SizeCell(out_, s.bytes);
      out_ += "<td class=\"date\">";
      if (s.has_newest) {
        out_.Done(PutIsoDate(out_.Room(10), s.newest));
      } else {
        out_ += "-";
      }
      out_ += "</td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n";
  }
  EndPage(pager);
}

}  // namespace qfx
