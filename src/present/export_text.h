#ifndef QFX_PRESENT_EXPORT_TEXT_H_
#define QFX_PRESENT_EXPORT_TEXT_H_

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "store/day_number.h"
#include "store/file_entry.h"

namespace qfx {

// Board text for people and programs: each CP437 byte as its Unicode
// character in UTF-8, with ANSI escape sequences (CSI, OSC and the other
// ESC forms) and every other control byte removed, the text around them
// kept. A tab becomes a blank, so the words it parted stay apart.
void AppendExportText(std::string& out, std::string_view cp437);

// Where the escape sequence that starts at `at` (an ESC) ends.
size_t SkipEscapeSequence(std::string_view text, size_t at);

// A printable ASCII byte that a format writes otherwise, and what it
// writes for it.
struct TextEscape {
  char byte;
  std::string_view text;  // at most 7 bytes
};

// What one board byte becomes in an export: held in eight bytes, so each
// is copied whole with one move. An ESC starts a sequence that is skipped.
struct ExportCode {
  char bytes[7];
  uint8_t length;
};
inline constexpr uint8_t kEscapeSequence = 0xFF;

// A format's text, made from its table of escapes alone: the scan for the
// bytes that need a code and the codes written for them come from the same
// table, so they cannot disagree.
class EscapeSet {
 public:
  static constexpr size_t kMaxEscapes = 8;

  // Whether a table can make a set: few enough escapes, each of a distinct
  // printable ASCII byte into a text of 1 to 7 bytes. For a static_assert
  // beside each format's table.
  template <size_t N>
  static constexpr bool Valid(const TextEscape (&escapes)[N]) {
    if (N > kMaxEscapes) return false;
    for (size_t i = 0; i < N; ++i) {
      unsigned char c = static_cast<unsigned char>(escapes[i].byte);
      if (c < 0x20 || c >= 0x7F || escapes[i].text.empty() || escapes[i].text.size() > 7) {
        return false;
      }
      for (size_t k = 0; k < i; ++k) {
        if (escapes[k].byte == escapes[i].byte) return false;
      }
    }
    return true;
  }

  // From a table that Valid accepts.
  template <size_t N>
  explicit EscapeSet(const TextEscape (&escapes)[N]) : EscapeSet(escapes, N) {}

  // Whether the byte stands as itself: printable ASCII that is not escaped.
  bool Plain(unsigned char byte) const { return plain_[byte]; }
  // The text a printable byte is escaped as; empty where it is not.
  std::string_view Escape(char byte) const;
  const ExportCode& Code(unsigned char byte) const { return codes_[byte]; }
  // How many bytes are escaped, and the k-th of them sixteen times over,
  // for a scan that compares sixteen bytes at a time against each.
  size_t escaped_count() const { return escaped_count_; }
  const char* Repeated(size_t k) const { return repeated_[k]; }

 private:
  EscapeSet(const TextEscape* escapes, size_t count);

  std::array<ExportCode, 256> codes_{};
  std::array<bool, 256> plain_{};
  alignas(16) char repeated_[kMaxEscapes][16] = {};
  size_t escaped_count_ = 0;
};

// How many bytes at the start of `bytes` stand as themselves in text of
// `set`: printable ASCII that the set does not escape. The one scan of
// every export text; sixteen bytes at a time where SSE2 is there and the
// "text-sse2" fast path is on, else PlainPrefixBytewise.
size_t PlainPrefix(std::string_view bytes, const EscapeSet& set);
size_t PlainPrefixBytewise(std::string_view bytes, const EscapeSet& set);

// Appends UTF-8 text (which holds no control byte) with the bytes `set`
// escapes escaped; every other byte stands as it is.
void AppendEscaped(std::string& out, std::string_view utf8, const EscapeSet& set);

// The room PutExportText and PutExportLines may take for a text of n
// bytes.
constexpr size_t ExportRoom(size_t n) { return 7 * n + 8; }

// AppendExportText with the bytes `set` escapes escaped, written at `at`,
// which has ExportRoom(size) bytes of room; returns the end.
char* PutExportText(char* at, std::string_view cp437, const EscapeSet& set);

// The lines of a long description as ForEachVerboseLine splits them, each
// coded as PutExportText codes it, with `between` (at most 7 bytes)
// between each two; in one pass, with no line looked for first. Room as
// for PutExportText.
char* PutExportLines(char* at, std::string_view long_text, const EscapeSet& set,
                     std::string_view between);

// Board text for a plain text list in the board's own character set: ANSI
// escape sequences and control bytes removed as AppendExportText removes
// them (a tab a blank), every other byte kept as it is. At most as long
// as the text.
char* PutListText(char* at, std::string_view cp437);
// CP437 text that holds no control byte (PutListText's) as UTF-8, at
// `at` with room for 3 bytes a byte and one more.
char* PutCp437AsUtf8(char* at, std::string_view cp437);
// UTF-8 text (with no control character) in CP437: each character as the
// byte that shows it, "?" for one that CP437 lacks.
void AppendUtf8AsCp437(std::string& out, std::string_view utf8);

// A size as people read it: "512 bytes", "13 KB", "1.4 MB" (of 1,024
// each), at most kHumanSizeRoom bytes.
inline constexpr size_t kHumanSizeRoom = 40;
char* PutHumanSize(char* at, int64_t bytes);

// Decimal, at most 20 bytes.
inline char* PutExportNumber(char* at, int64_t n) { return std::to_chars(at, at + 20, n).ptr; }
// `n` with a comma between each group of three digits, at most 27 bytes.
char* PutGroupedNumber(char* at, int64_t n);
// Appends `n` with a comma between each group of three digits.
void AppendGroupedNumber(std::string& out, int64_t n);

// YYYY-MM-DD (10 bytes) as AppendIsoDate writes it; nullptr (nothing
// written) when the day number is no date of the years 1 to 9999.
char* PutIsoDate(char* at, DayNumber day);
// Whether the day number is a date of the years 1 to 9999.
bool DayIsDate(DayNumber day);
// YYYY-MM-DD; false (nothing appended) when the day number is no date of
// the years 1 to 9999.
bool AppendIsoDate(std::string& out, DayNumber day);
// YYYY-MM-DDTHH:MM:SS followed by Z or the offset as +HH:MM.
void AppendIsoTime(std::string& out, const CivilTime& time);
// A YYYY-MM-DD text as a day number; nullopt unless it is a real date.
std::optional<DayNumber> ParseIsoDate(std::string_view text);

// A Linux text (a path) that may hold any bytes, as valid UTF-8: a byte
// that starts no well-formed UTF-8 sequence becomes U+FFFD, and control
// bytes are removed.
void AppendLinuxText(std::string& out, std::string_view bytes);

// The flag names of an export, in the order they are listed.
struct ExportFlagName {
  Flag flag;
  const char* name;
};
inline constexpr ExportFlagName kExportFlags[] = {
    {Flag::kFree, "free"},     {Flag::kValidated, "validated"}, {Flag::kHatched, "hatched"},
    {Flag::kResume, "resume"}, {Flag::kOffline, "offline"},     {Flag::kProtected, "protected"},
};

}  // namespace qfx

#endif
