#ifndef QFX_PRESENT_EXPORT_JSON_H_
#define QFX_PRESENT_EXPORT_JSON_H_

#include <string>
#include <string_view>

#include "present/export_buffer.h"
#include "present/export_text.h"
#include "present/export_writer.h"

namespace qfx {

// JSON string content: quotes and backslashes escaped, in board text and
// in UTF-8 text alike; no control character is left to escape.
const EscapeSet& JsonEscapes();

// The board's file lists as one UTF-8 JSON document, in the shape of
// doc/qfx-export.schema.json, written as it goes: one line per file.
class JsonExport : public ExportWriter {
 public:
  JsonExport(ExportSink& sink, const ExportBoard& board);

  using ExportWriter::BeginArea;
  void BeginArea(const Area& area, const AreaFacts& facts) override;
  using ExportWriter::File;
  void File(const EntryView& entry, std::string_view long_text) override;
  void EndArea() override;
  void Finish() override;

 private:
  void Key(std::string_view key);
  // A string from board text (CP437) or from a Linux text.
  void BoardString(std::string_view cp437);
  void LinuxString(std::string_view bytes);
  void EscapedString(std::string_view utf8);
  void Date(DayNumber day);
  void Number(int64_t n);
  void PutIfFull();

  ExportSink& sink_;
  ExportBuffer out_;
  std::string scratch_;
  std::string escaped_;  // EscapedString's, apart from scratch_
  bool first_area_ = true;
  bool first_file_ = true;
};

}  // namespace qfx

#endif
