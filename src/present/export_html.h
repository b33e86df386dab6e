#ifndef QFX_PRESENT_EXPORT_HTML_H_
#define QFX_PRESENT_EXPORT_HTML_H_

#include <set>
#include <string>
#include <string_view>
#include <vector>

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

// Whether a --link-prefix can stand before a URL-escaped name in a link:
// an http or https URL, or a relative one (no scheme at all), holding no
// blank, control byte, quote or angle bracket.
bool SafeLinkPrefix(std::string_view prefix);

// HTML text: &, <, >, " and ' as character references, in board text and
// in UTF-8 text alike.
const EscapeSet& HtmlEscapes();
// Appends the UTF-8 text with HtmlEscapes.
void AppendHtmlEscaped(std::string& out, std::string_view utf8);
// Appends every byte outside A-Z a-z 0-9 - . _ ~ as %XX.
void AppendUrlEscaped(std::string& out, std::string_view utf8);

// The board's file lists as a static site: one page per area, written as
// its records come, then style.css and index.html with each area's file
// count, total size and newest upload. Plain HTML5 and CSS, no script.
class HtmlExport : public ExportWriter {
 public:
  HtmlExport(SiteOutput& site, const ExportBoard& board, std::string link_prefix = "");

  void BeginArea(const Area& area, bool dir_file_found) override;
  using ExportWriter::File;
  void File(const EntryView& entry, std::string_view long_text) override;
  void EndArea() override;
  void Finish() override;

 private:
  struct AreaSummary {
    int32_t number = 0;
    std::string name;   // UTF-8
    std::string title;  // UTF-8
    std::string page;
    bool dir_file_found = true;
    int64_t count = 0;
    int64_t bytes = 0;
    bool has_newest = false;
    DayNumber newest = 0;
  };

  std::string PageName(const Area& area);
  void Head(std::string_view title);
  void Escaped(std::string_view utf8);
  void Stamp();
  void PutIfFull();

  SiteOutput& site_;
  ExportBoard board_;
  std::string link_prefix_;
  ExportSink* sink_ = nullptr;
  ExportBuffer out_;
  std::string scratch_;
  std::string escaped_;  // Escaped's, apart from scratch_
  std::set<std::string> pages_;
  std::vector<AreaSummary> areas_;
};

}  // namespace qfx

#endif
