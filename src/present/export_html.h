#ifndef QFX_PRESENT_EXPORT_HTML_H_
#define QFX_PRESENT_EXPORT_HTML_H_

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/output_files.h"
#include "present/export_buffer.h"
#include "present/export_text.h"
#include "present/export_writer.h"

namespace qfx {

// Where the files of a site go, one at a time.
class SiteOutput {
 public:
  virtual ~SiteOutput() = default;
  // Starts the file `name`, whose bytes will begin with `header` (by which
  // a later export knows the file as one it wrote); its bytes go to the
  // sink returned until End.
  virtual ExportSink& Begin(const std::string& name, std::string_view header) = 0;
  virtual void End() = 0;
};

// The first bytes of every page and of the stylesheet.
inline constexpr std::string_view kHtmlHeader =
    "<!DOCTYPE html>\n<!-- Written by qfx export; the next export replaces it. -->\n";
inline constexpr std::string_view kCssHeader =
    "/* Written by qfx export; the next export replaces it. */\n";

// The page of the records uploaded lately, across areas.
inline constexpr std::string_view kNewFilesStem = "new-files";

// Whether a --link-prefix can stand before a URL-escaped name in a link:
// an http or https URL, or a relative one (no scheme at all), holding no
// blank, control byte, quote or angle bracket.
bool SafeLinkPrefix(std::string_view prefix);

// The start of the links to an area's files, each followed by a file's
// name URL-escaped: `prefix` with {area} and {dir} put in for the area's
// name and its folder, each URL-escaped; a prefix with neither is followed
// by the folder and "/" ("/" between where it lacks one). Not yet escaped
// for HTML.
std::string LinkBase(std::string_view prefix, std::string_view area_name, std::string_view folder);

// HTML text: &, <, >, " and ' as character references, in board text and
// in UTF-8 text alike.
const EscapeSet& HtmlEscapes();
// Appends the UTF-8 text with HtmlEscapes.
void AppendHtmlEscaped(std::string& out, std::string_view utf8);
// Appends every byte outside A-Z a-z 0-9 - . _ ~ as %XX.
void AppendUrlEscaped(std::string& out, std::string_view utf8);

// How a site is made, beyond the board's records.
struct SiteOptions {
  std::string title = "File areas";  // the board's name: UTF-8, no control character
  // Where files are linked from (SafeLinkPrefix, see LinkBase); empty for
  // no links.
  std::string link_prefix;
  int64_t page_size = 500;  // records a page, at least 1
  // The "new files" pages list the records uploaded on or after this day,
  // which is `new_days` days before the export's.
  DayNumber new_since = 0;
  int64_t new_days = 14;
  // Copied as style.css in place of the built-in stylesheet.
  InputFile* stylesheet = nullptr;
};

// The board's file lists as a static site, written as the records come:
// each area's pages of at most page_size records, then style.css, the
// pages of the new files across areas, newest first, and index.html with
// each area's file count, total size and newest upload. Only what the
// public may see: validated records, flagged Free or Offline, sizes as
// people read them. Plain HTML5 and CSS, no script, from 360 px wide up.
class HtmlExport : public ExportWriter {
 public:
  HtmlExport(SiteOutput& site, const ExportBoard& board, SiteOptions options,
             Diagnostics& diagnostics);

  bool ForThePublic() const override { return true; }
  bool LinksFiles() const override { return !options_.link_prefix.empty(); }
  using ExportWriter::BeginArea;
  void BeginArea(const Area& area, const AreaFacts& facts) override;
  using ExportWriter::File;
  void File(const EntryView& entry, std::string_view long_text) override;
  void EndArea() override;
  void Finish() override;

 private:
  struct AreaSummary {
    int32_t number = 0;
    std::string name;   // UTF-8
    std::string title;  // UTF-8
    std::string stem;   // of its pages' names
    bool dir_file_found = true;
    int64_t pages = 1;
    int64_t counted = 0;  // as told before the records
    int64_t counted_bytes = 0;
    int64_t count = 0;
    int64_t bytes = 0;
    bool has_newest = false;
    DayNumber newest = 0;
  };
  // A record of the new files page, its row put aside until all are known.
  struct NewRow {
    DayNumber day;
    int64_t order;   // as the records came
    int64_t offset;  // in new_rows_file_
    uint32_t size;
  };
  // Which page of which pages is being written.
  struct Pager {
    std::string_view stem;
    int64_t page;
    int64_t pages;
  };

  std::string PageStem(const Area& area);
  void BeginPage(const Pager& pager, std::string_view heading, std::string_view title);
  void EndPage(const Pager& pager);
  void PageLinks(const Pager& pager);
  void BeginAreaPage();
  void EndAreaPage();
  void TableHead(bool with_area);
  void Row(ExportBuffer& out, const EntryView& entry, std::string_view long_text,
           const std::string* area_page);
  void SizeCell(ExportBuffer& out, int64_t bytes);
  void Escaped(std::string_view utf8);
  void Stamp();
  void PutIfFull();
  void Flush();
  void WriteStylesheet();
  void WriteNewFiles();
  void WriteIndex();

  SiteOutput& site_;
  ExportBoard board_;
  SiteOptions options_;
  std::string site_title_;  // escaped
  ExportSink* sink_ = nullptr;
  ExportBuffer out_;
  std::string scratch_;
  std::string escaped_;  // Escaped's, apart from scratch_
  std::set<std::string> stems_;
  std::vector<AreaSummary> areas_;

  // The area under way.
  const AreaFolder* folder_ = nullptr;
  std::string link_base_;  // escaped; empty without links
  int64_t page_ = 0;
  int64_t on_page_ = 0;  // rows on the page so far
  bool table_open_ = false;

  ScratchFile new_rows_file_;
  ExportBuffer new_row_;
  std::vector<NewRow> new_rows_;
};

}  // namespace qfx

#endif
