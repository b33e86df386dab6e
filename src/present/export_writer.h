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

class AreaFolder;

// Whether the public sees a record: the board shows its callers no file
// the sysop has not validated, and a list for the public shows no more.
inline bool ShownToThePublic(const EntryView& entry) { return entry.flags.Has(Flag::kValidated); }

// What is known of an area before its records.
struct AreaFacts {
  bool dir_file_found = true;  // without it, the area is exported with no files
  // For a format for the public, counted before its records: how many it
  // will be given, and their bytes.
  int64_t files = 0;
  int64_t bytes = 0;
  // For a format that links files: the area's directory as it lies on
  // disk; nullptr otherwise.
  const AreaFolder* folder = nullptr;
};

// What every export format takes, area by area and record by record, so
// nothing is held beyond the record under way.
class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  // A format for the public is given only the records ShownToThePublic,
  // and told their count before them.
  virtual bool ForThePublic() const { return false; }
  // Whether the format wants the area's folder (AreaFacts::folder).
  virtual bool LinksFiles() const { return false; }
  // The area's texts are as in the catalogue (CP437).
  virtual void BeginArea(const Area& area, const AreaFacts& facts) = 0;
  void BeginArea(const Area& area, bool dir_file_found) {
    AreaFacts facts;
    facts.dir_file_found = dir_file_found;
    BeginArea(area, facts);
  }
  // `long_text` is the record's long description as the verbose store
  // gives it (ReadVerboseText), split into lines by the writer.
  virtual void File(const EntryView& entry, std::string_view long_text) = 0;
  void File(const FileEntry& entry, std::string_view long_text) { File(ViewOf(entry), long_text); }
  virtual void EndArea() = 0;
  virtual void Finish() = 0;
};

}  // namespace qfx

#endif
