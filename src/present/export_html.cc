#include "present/export_html.h"

#include <cstring>

namespace qfx {

namespace {

// A page goes out in writes this large: the page cache takes larger
// writes in larger pieces, which cost less to make and to drop again.
constexpr size_t kPutAt = 256 * 1024;

// Small and plain; the long descriptions need a monospace face that has
// the box-drawing and block characters, and lines that touch, so CP437
// art stays joined.
constexpr std::string_view kStylesheet =
    "body { font-family: system-ui, -apple-system, \"Segoe UI\", Roboto, \"DejaVu Sans\", "
    "sans-serif;\n"
    "       margin: 1.5rem; color: #1b1b1b; background: #fdfdfb; line-height: 1.4; }\n"
    "h1 { font-size: 1.5rem; margin: 0 0 .5rem; }\n"
    "nav, footer, .about { color: #555; font-size: .9rem; }\n"
    "table { border-collapse: collapse; margin: 1rem 0; }\n"
    "th, td { text-align: left; vertical-align: top; padding: .35rem .7rem;\n"
    "         border-bottom: 1px solid #ddd; }\n"
    "th { background: #eeeee8; }\n"
    ".num { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }\n"
    ".date, .name { white-space: nowrap; }\n"
    ".flag { display: inline-block; font-size: .75rem; padding: 0 .35rem; margin-left: .4rem;\n"
    "        border: 1px solid #999; border-radius: .3rem; color: #444; }\n"
    "pre { font-family: \"DejaVu Sans Mono\", \"Cascadia Mono\", Consolas, Menlo, "
    "\"Noto Sans Mono\",\n"
    "      \"Liberation Mono\", \"Courier New\", monospace;\n"
    "      font-size: .85rem; line-height: 1.0; margin: .4rem 0 0; padding: .4rem;\n"
    "      background: #f3f3ee; white-space: pre; overflow-x: auto; }\n";

bool AsciiAlphaNumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr TextEscape kHtmlEscapeTable[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"},
};
static_assert(EscapeSet::Valid(kHtmlEscapeTable));

const EscapeSet kHtmlEscapes(kHtmlEscapeTable);

// Room for a record's row but its long description: its texts coded, its
// numbers, date, flags and tags.
constexpr size_t kRowRoom = ExportRoom(FileEntry::kNameRoom + FileEntry::kDescriptionRoom) + 1024;

}  // namespace

bool SafeLinkPrefix(std::string_view prefix) {
  for (char c : prefix) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' ||
        c == '\\') {
      return false;
    }
  }
  size_t colon = prefix.find(':');
  size_t path = prefix.find_first_of("/?#");
  if (colon == std::string_view::npos || (path != std::string_view::npos && path < colon)) {
    return true;  // relative: no scheme
  }
  std::string scheme;
  for (char c : prefix.substr(0, colon)) scheme.push_back(Lower(c));
  return (scheme == "http" || scheme == "https") && prefix.substr(colon).rfind("://", 0) == 0;
}

const EscapeSet& HtmlEscapes() { return kHtmlEscapes; }

void AppendHtmlEscaped(std::string& out, std::string_view utf8) {
  AppendEscaped(out, utf8, kHtmlEscapes);
}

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

HtmlExport::HtmlExport(SiteOutput& site, const ExportBoard& board, std::string link_prefix)
    : site_(site), board_(board), link_prefix_(std::move(link_prefix)), out_(kPutAt + 80 * 1024) {}

void HtmlExport::Escaped(std::string_view utf8) {
  escaped_.clear();
  AppendHtmlEscaped(escaped_, utf8);
  out_ += escaped_;
}

void HtmlExport::PutIfFull() {
  if (out_.size() < kPutAt) return;
  sink_->Put(out_.bytes());
  out_.Clear();
}

// The page of an area: its name in lower case where that is letters,
// digits and "_" only and no other page has it; else by its number,
// which no such name can take.
std::string HtmlExport::PageName(const Area& area) {
  std::string stem;
  bool plain = !area.name.empty();
  for (char c : area.name) {
    if (!AsciiAlphaNumeric(c) && c != '_') plain = false;
    stem.push_back(Lower(c));
  }
  if (!plain || stem == "index" || pages_.count(stem) > 0) {
    stem = "area-" + std::to_string(area.number);
  }
  pages_.insert(stem);
  return stem + ".html";
}

void HtmlExport::Head(std::string_view title) {
  out_.Put(kHtmlHeader);
  out_.Put(
      "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"qfx\">\n<title>");
  Escaped(title);
  out_ += "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n";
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

void HtmlExport::BeginArea(const Area& area, bool dir_file_found) {
  AreaSummary summary;
  summary.number = area.number;
  AppendExportText(summary.name, area.name);
  AppendExportText(summary.title, area.title);
  if (summary.title.empty()) summary.title = summary.name;
  summary.page = PageName(area);
  summary.dir_file_found = dir_file_found;
  areas_.push_back(std::move(summary));
  const AreaSummary& s = areas_.back();

  sink_ = &site_.Begin(s.page, kHtmlHeader);
  Head(s.title + " (" + s.name + ")");
  out_ += "<nav><a href=\"index.html\">All file areas</a></nav>\n<h1>";
  Escaped(s.title);
  out_ += "</h1>\n<p class=\"about\">File area ";
  out_ += std::to_string(s.number);
  out_ += ", ";
  Escaped(s.name);
  out_ += ".</p>\n";
  if (!dir_file_found) {
    out_ += "<p>This area has no directory file, so it lists no files.</p>\n";
  }
}

void HtmlExport::File(const EntryView& entry, std::string_view long_text) {
  // The board shows its callers no file the sysop has not validated; a
  // public page shows no more than they see.
  if (!entry.flags.Has(Flag::kValidated)) return;
  AreaSummary& s = areas_.back();
  if (s.count == 0) {
    out_ +=
        "<table>\n<thead><tr><th>Name</th><th class=\"num\">Size</th><th>Uploaded</th>"
        "<th>Description</th></tr></thead>\n<tbody>\n";
  }
  ++s.count;
  s.bytes += entry.size;

  // The row is written in place, in room taken once for all of it but a
  // link and the long description.
  char* at = PutLiteral(out_.Room(kRowRoom), "<tr><td class=\"name\">");
  if (!link_prefix_.empty()) {
    out_.Done(at);
    scratch_.clear();
    AppendExportText(scratch_, entry.name);
    out_ += "<a href=\"";
    std::string url = link_prefix_;
    AppendUrlEscaped(url, scratch_);
    Escaped(url);
    out_ += "\">";
    Escaped(scratch_);
    out_ += "</a>";
    at = out_.Room(kRowRoom);
  } else {
    at = PutExportText(at, entry.name, kHtmlEscapes);
  }
  at = PutLiteral(at, "</td><td class=\"num\">");
  at = PutGroupedNumber(at, entry.size);
  at = PutLiteral(at, "</td><td class=\"date\">");
  if (char* date_end = PutIsoDate(at, entry.added_day)) {
    at = date_end;
    if (!s.has_newest || entry.added_day > s.newest) {
      s.has_newest = true;
      s.newest = entry.added_day;
    }
  } else {
    *at++ = '-';
  }
  at = PutLiteral(at, "</td><td>");
  at = PutExportText(at, entry.description, kHtmlEscapes);
  for (const ExportFlagName& f : kExportFlags) {
    if (f.flag == Flag::kValidated || !entry.flags.Has(f.flag)) continue;
    at = PutLiteral(at, "<span class=\"flag\">");
    size_t n = std::strlen(f.name);
    std::memcpy(at, f.name, n);
    at += n;
    at = PutLiteral(at, "</span>");
  }
  out_.Done(at);
  if (!long_text.empty()) {
    // The newline after <pre> is dropped by every parser, so a first line
    // that is empty keeps its place.
    char* to = PutLiteral(out_.Room(ExportRoom(long_text.size()) + 16), "<pre>\n");
    to = PutExportLines(to, long_text, kHtmlEscapes, "\n");
    out_.Done(PutLiteral(to, "</pre>"));
  }
  out_ += "</td></tr>\n";
  PutIfFull();
}

void HtmlExport::EndArea() {
  const AreaSummary& s = areas_.back();
  if (s.count > 0) {
    out_ += "</tbody>\n</table>\n";
  } else if (s.dir_file_found) {
    out_ += board_.since ? "<p>No files uploaded since then.</p>\n" : "<p>No files.</p>\n";
  }
  out_ += "<p class=\"about\">";
  out_.Done(PutGroupedNumber(out_.Room(28), s.count));
  out_ += s.count == 1 ? " file, " : " files, ";
  out_.Done(PutGroupedNumber(out_.Room(28), s.bytes));
  out_ += " bytes.</p>\n";
  Stamp();
  sink_->Put(out_.bytes());
  out_.Clear();
  site_.End();
  sink_ = nullptr;
}

void HtmlExport::Finish() {
  ExportSink& css = site_.Begin("style.css", kCssHeader);
  out_ += kCssHeader;
  out_ += kStylesheet;
  css.Put(out_.bytes());
  out_.Clear();
  site_.End();

  sink_ = &site_.Begin("index.html", kHtmlHeader);
  Head("File areas");
  out_ += "<h1>File areas</h1>\n";
  if (areas_.empty()) {
    out_ += "<p>No file areas.</p>\n";
  } else {
    out_ +=
        "<table>\n<thead><tr><th class=\"num\">Area</th><th>Title</th><th>Name</th>"
        "<th class=\"num\">Files</th><th class=\"num\">Total size</th><th>Newest upload</th>"
        "</tr></thead>\n<tbody>\n";
    for (const AreaSummary& s : areas_) {
      out_ += "<tr><td class=\"num\">";
      out_ += std::to_string(s.number);
      out_ += "</td><td><a href=\"";
      Escaped(s.page);
      out_ += "\">";
      Escaped(s.title);
      out_ += "</a></td><td class=\"name\">";
      Escaped(s.name);
      out_ += "</td><td class=\"num\">";
      if (s.dir_file_found) {
        out_.Done(PutGroupedNumber(out_.Room(28), s.count));
      } else {
        out_ += "no directory file";
      }
      out_ += "</td><td class=\"num\">";
      out_.Done(PutGroupedNumber(out_.Room(28), s.bytes));
      out_ += " bytes</td><td class=\"date\">";
      if (s.has_newest) {
        out_.Done(PutIsoDate(out_.Room(10), s.newest));
      } else {
        out_ += "-";
      }
      out_ += "</td></tr>\n";
    }
    out_ += "</tbody>\n</table>\n";
  }
  Stamp();
  sink_->Put(out_.bytes());
  out_.Clear();
  site_.End();
  sink_ = nullptr;
}

}  // namespace qfx
