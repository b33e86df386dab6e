#ifndef QFX_PRESENT_EXPORT_TEXT_LIST_H_
#define QFX_PRESENT_EXPORT_TEXT_LIST_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "present/export_buffer.h"
#include "present/export_writer.h"

namespace qfx {

struct TextListOptions {
  std::string title = "File areas";  // the board's name: UTF-8, no control character
  bool utf8 = false;                 // UTF-8 with LF line ends; else the board's CP437 with CR LF
};

// The classic file list that callers download and sysops post to echoes:
// a header with the board's name, then per area a heading (name, title,
// count and total size) and a line per record (name, size, upload date as
// the board shows it, description), its long description indented under
// the description, every line wrapped at 79 columns. Only what the
// public may see: validated records, with Free and Offline marked. With
// --since it is a new files list, and an area with none is left out.
class TextListExport : public ExportWriter {
 public:
  static constexpr size_t kWidth = 79;
  // Name, size and date before a description: 12 + 1 + 9 + 1 + 10 + 1.
  static constexpr size_t kIndent = 34;

  TextListExport(ExportSink& sink, const ExportBoard& board, TextListOptions options);

  bool ForThePublic() const override { return true; }
  using ExportWriter::BeginArea;
  void BeginArea(const Area& area, const AreaFacts& facts) override;
  using ExportWriter::File;
  void File(const EntryView& entry, std::string_view long_text) override;
  void EndArea() override;
  void Finish() override;

 private:
  // Board text without escapes and control bytes, in room of its own.
  std::string_view Clean(std::string_view cp437);
  // `text` (clean CP437) after `prefix` (ASCII), wrapped: its next lines
  // after kIndent blanks.
  void Wrapped(std::string_view prefix, std::string_view text);
  // One line: `prefix` then `text`, trailing blanks dropped.
  void Line(std::string_view prefix, std::string_view text);
  // A line of UTF-8 text, in the list's character set.
  void HostLine(std::string_view utf8);
  void PutIfFull();

  ExportSink& sink_;
  ExportBoard board_;
  TextListOptions options_;
  std::string_view line_end_;
  ExportBuffer out_;
  std::string clean_;  // Clean's room
  std::string scratch_;
  bool area_shown_ = false;
  int64_t areas_ = 0;
  int64_t files_ = 0;
  int64_t bytes_ = 0;
};

}  // namespace qfx

#endif
