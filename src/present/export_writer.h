#ifndef QFX_PRESENT_EXPORT_WRITER_H_
#define QFX_PRESENT_EXPORT_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "store/area.h"
#include "store/day_number.h"
#include "store/file_entry.h"

namespace qfx {

// Where an export's bytes go. A failure ends the run inside Put.
class ExportSink {
 public:
  virtual ~ExportSink() = default;
  virtual void Put(std::string_view bytes) = 0;
};

// The board as an export names it.
struct ExportBoard {
  std::string directory;           // absolute Linux path of the board
  CivilTime exported;              // when the export ran
  std::optional<DayNumber> since;  // --since: records uploaded on or after
};

// What every export format takes, area by area and record by record, so
// nothing is held beyond the record under way.
class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  // The area's texts are as in the catalogue (CP437); without its
  // directory file it is exported with no files.
  virtual void BeginArea(const Area& area, bool dir_file_found) = 0;
  // `long_text` is the record's long description as the verbose store
  // gives it (ReadVerboseText), split into lines by the writer.
  virtual void File(const EntryView& entry, std::string_view long_text) = 0;
  void File(const FileEntry& entry, std::string_view long_text) { File(ViewOf(entry), long_text); }
  virtual void EndArea() = 0;
  virtual void Finish() = 0;
};

}  // namespace qfx

#endif
