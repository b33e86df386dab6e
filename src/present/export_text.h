#ifndef QFX_PRESENT_EXPORT_TEXT_H_
#define QFX_PRESENT_EXPORT_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/cp437.h"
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

// One area as an export names it.
struct ExportArea {
  int32_t number = 0;
  std::string name;  // as in the catalogue (CP437), like the rest
  std::string title;
  std::string path;            // the catalogue path as stored
  std::string dir_file;        // the directory file's path as formed
  bool dir_file_found = true;  // false: exported with no files
};

// What every export format takes, area by area and record by record, so
// nothing is held beyond the record under way.
class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  virtual void BeginArea(const ExportArea& area) = 0;
  // `long_text` is the record's long description as the verbose store
  // gives it (ReadVerboseText), split into lines by the writer.
  virtual void File(const FileEntry& entry, std::string_view long_text) = 0;
  virtual void EndArea() = 0;
  virtual void Finish() = 0;
};

// Board text for people and programs: each CP437 byte as its Unicode
// character in UTF-8, with ANSI escape sequences (CSI, OSC and the other
// ESC forms) and every other control byte removed, the text around them
// kept. A tab becomes a blank, so the words it parted stay apart.
void AppendExportText(std::string& out, std::string_view cp437);

// Where the escape sequence that starts at `at` (an ESC) ends.
size_t SkipEscapeSequence(std::string_view text, size_t at);

// AppendExportText with each run of printable ASCII handed to
// `append_run(out, run)`, so that a writer escapes its text in the same
// pass; the glyphs of the other bytes need no escaping in JSON or HTML.
template <typename AppendRun>
void AppendExportTextWith(std::string& out, std::string_view cp437, AppendRun&& append_run) {
  size_t n = cp437.size();
  size_t i = 0;
  while (i < n) {
    size_t run = i;
    // Printable ASCII, in runs: almost all of any board's text.
    while (run < n && static_cast<unsigned char>(cp437[run] - 0x20) < 0x5F) ++run;
    if (run > i) append_run(out, cp437.substr(i, run - i));
    i = run;
    if (i >= n) break;
    unsigned char c = static_cast<unsigned char>(cp437[i]);
    if (c == 0x1B) {
      i = SkipEscapeSequence(cp437, i);
    } else if (c == '\t') {
      out.push_back(' ');
      ++i;
    } else if (c >= 0x80) {
      out.append(Cp437Glyph(c));
      ++i;
    } else {
      ++i;  // a control byte, or DEL
    }
  }
}

// A Linux text (a path) that may hold any bytes, as valid UTF-8: a byte
// that starts no well-formed UTF-8 sequence becomes U+FFFD, and control
// bytes are removed.
void AppendLinuxText(std::string& out, std::string_view bytes);

// Whether the day number is a date of the years 1 to 9999.
bool DayIsDate(DayNumber day);
// YYYY-MM-DD; false (nothing appended) when the day number is no date of
// the years 1 to 9999.
bool AppendIsoDate(std::string& out, DayNumber day);
// YYYY-MM-DDTHH:MM:SS followed by Z or the offset as +HH:MM.
void AppendIsoTime(std::string& out, const CivilTime& time);
// A YYYY-MM-DD text as a day number; nullopt unless it is a real date.
std::optional<DayNumber> ParseIsoDate(std::string_view text);

// The flag names of an export, in the order they are listed.
struct ExportFlagName {
  Flag flag;
  const char* name;
};
inline constexpr ExportFlagName kExportFlags[] = {
    {Flag::kFree, "free"},     {Flag::kValidated, "validated"}, {Flag::kHatched, "hatched"},
    {Flag::kResume, "resume"}, {Flag::kOffline, "offline"},     {Flag::kProtected, "protected"},
};

// Appends `n` with a comma between each group of three digits.
void AppendGroupedNumber(std::string& out, int64_t n);

}  // namespace qfx

#endif
