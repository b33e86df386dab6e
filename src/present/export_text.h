#ifndef QFX_PRESENT_EXPORT_TEXT_H_
#define QFX_PRESENT_EXPORT_TEXT_H_

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/clock.h"
#include "platform/cp437.h"
#include "store/area.h"
#include "store/day_number.h"
#include "store/dos_text.h"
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

// An export's bytes under way, formatted in place: a writer takes room
// ahead (Room), writes there and says where it stopped (Done), with no
// check per byte.
class ExportBuffer {
 public:
  explicit ExportBuffer(size_t capacity) : data_(new char[capacity]), capacity_(capacity) {}

  // At least n bytes of room after what is held.
  char* Room(size_t n) {
    if (n > capacity_ - used_) Grow(n);
    return data_.get() + used_;
  }
  void Done(char* end) { used_ = static_cast<size_t>(end - data_.get()); }
  void Put(std::string_view bytes) {
    if (bytes.empty()) return;
    char* at = Room(bytes.size());
    std::memcpy(at, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void Put(char c) { *Room(1) = c, ++used_; }
  ExportBuffer& operator+=(std::string_view bytes) {
    Put(bytes);
    return *this;
  }
  // The last byte held, which is there.
  void DropLast() { --used_; }

  std::string_view bytes() const { return std::string_view(data_.get(), used_); }
  size_t size() const { return used_; }
  void Clear() { used_ = 0; }

 private:
  void Grow(size_t n);

  std::unique_ptr<char[]> data_;
  size_t capacity_;
  size_t used_ = 0;
};

// What one board byte becomes in an export, as AppendExportTextWith makes
// it with a format's escaping: held in eight bytes, so each is copied whole
// with one move. An ESC starts a sequence that is skipped.
struct ExportCode {
  char bytes[7];
  uint8_t length;
};
inline constexpr uint8_t kEscapeSequence = 0xFF;
using ExportCodes = std::array<ExportCode, 256>;
// `escape` gives a printable ASCII byte's escaped form (at most 7 bytes),
// or an empty text where it stands as itself.
ExportCodes MakeExportCodes(std::string_view (*escape)(char c));

// The room PutExportText may take for a text of n bytes.
constexpr size_t ExportRoom(size_t n) { return 7 * n + 8; }

// Whether none of eight bytes needs its code: each is printable ASCII
// and none of `kSpecial`. Exact, with no carry between bytes.
template <char... kSpecial>
inline bool AllPlain(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  auto has_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  uint64_t bad = x & kHigh;                // 0x80 and up
  bad |= (x - kOnes * 0x20) & ~x & kHigh;  // below 0x20
  bad |= has_zero(x ^ (kOnes * 0x7F));     // DEL
  ((bad |= has_zero(x ^ (kOnes * static_cast<unsigned char>(kSpecial)))), ...);
  return bad == 0;
}

#if defined(__SSE2__)
// One bit for each of sixteen bytes that needs its code: not printable
// ASCII, or one of `kSpecial`.
template <char... kSpecial>
inline uint32_t CodedMask(const unsigned char* p) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Signed, so 0x80 and up count as below 0x20.
  __m128i bad =
      _mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
  ((bad = _mm_or_si128(bad, _mm_cmpeq_epi8(x, _mm_set1_epi8(kSpecial)))), ...);
  return static_cast<uint32_t>(_mm_movemask_epi8(bad));
}
#endif

// The codes of [p, end) written at `at`, `p` left where it stopped: at
// `end`, or with kToLineEnd at the first carriage return. An escape
// sequence ends there too. `readable` is where the text starts: the last
// few bytes may be looked at as the sixteen that end at `end`. The room
// is ExportRoom of the bytes left.
template <bool kToLineEnd, char... kSpecial>
inline char* PutCodedRun(char* at, const unsigned char*& p, const unsigned char* end,
                         const unsigned char* readable, const ExportCodes& codes) {
  auto put_coded = [&] {
    const ExportCode& code = codes[*p];
    if (code.length == kEscapeSequence) [[unlikely]] {
      const unsigned char* stop = end;
      if (kToLineEnd) {
        const void* cr = std::memchr(p, '\r', static_cast<size_t>(end - p));
        if (cr != nullptr) stop = static_cast<const unsigned char*>(cr);
      }
      std::string_view rest(reinterpret_cast<const char*>(p), static_cast<size_t>(stop - p));
      p += SkipEscapeSequence(rest, 0);
      return;
    }
    std::memcpy(at, &code, sizeof code);
    at += code.length;
    ++p;
  };
#if defined(__SSE2__)
  // Sixteen bytes at a time, copied whole and kept up to the first that
  // needs its code; with sixteen or more to go the room holds them.
  while (end - p >= 16) {
    uint32_t mask = CodedMask<kSpecial...>(p);
    std::memcpy(at, p, 16);
    if (mask == 0) {
      at += 16;
      p += 16;
      continue;
    }
    int plain = __builtin_ctz(mask);
    at += plain;
    p += plain;
    if (kToLineEnd && *p == '\r') return at;
    put_coded();
  }
  // The last few, looked at as the sixteen bytes that end the text.
  if (p < end && end - readable >= 16) {
    size_t left = static_cast<size_t>(end - p);
    if ((CodedMask<kSpecial...>(end - 16) >> (16 - left)) == 0) {
      std::memcpy(at, p, left);
      p = end;
      return at + left;
    }
  }
#endif
  while (p < end) {
    uint64_t x;
    if (end - p >= 8) {
      std::memcpy(&x, p, 8);
      if (AllPlain<kSpecial...>(x)) {
        std::memcpy(at, p, 8);
        at += 8;
        p += 8;
        continue;
      }
    } else if (end - readable >= 8) {
      // The last few, when the eight bytes that end the text are all
      // plain (a name, say).
      std::memcpy(&x, end - 8, 8);
      if (AllPlain<kSpecial...>(x)) {
        size_t left = static_cast<size_t>(end - p);
        std::memcpy(at, p, left);
        p = end;
        return at + left;
      }
    }
    if (kToLineEnd && *p == '\r') return at;
    put_coded();
  }
  return at;
}

// The text's codes written at `at`, which has ExportRoom(size) bytes of
// room; returns the end. `kSpecial` are the printable bytes that the codes
// escape; the other printable bytes are copied in runs.
template <char... kSpecial>
inline char* PutExportText(char* at, std::string_view cp437, const ExportCodes& codes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(cp437.data());
  return PutCodedRun<false, kSpecial...>(at, p, p + cp437.size(), p, codes);
}

// The lines of a long description as ForEachVerboseLine splits them, each
// coded as PutExportText codes it, with `between` (at most 7 bytes)
// between each two; in one pass, with no line looked for first. Room as
// for PutExportText.
template <char... kSpecial>
inline char* PutExportLines(char* at, std::string_view long_text, const ExportCodes& codes,
                            std::string_view between) {
  if (long_text.size() < 2) return at;
  const unsigned char* begin = reinterpret_cast<const unsigned char*>(long_text.data());
  const unsigned char* p = begin;
  // The last byte ends the last line and is never looked at.
  const unsigned char* end = begin + long_text.size() - 1;
  for (bool first = true; p < end; first = false) {
    if (!first) {
      std::memcpy(at, between.data(), between.size());
      at += between.size();
    }
    const unsigned char* limit =
        static_cast<size_t>(end - p) > DosTextReader::kMaxLine ? p + DosTextReader::kMaxLine : end;
    at = PutCodedRun<true, kSpecial...>(at, p, limit, begin, codes);
    if (p < limit) {
      ++p;  // its carriage return
      continue;
    }
    if (limit == end) break;
    // A line cut short: the rest of it is passed over.
    const void* cr = std::memchr(limit, '\r', static_cast<size_t>(end - limit));
    if (cr == nullptr) break;
    p = static_cast<const unsigned char*>(cr) + 1;
  }
  return at;
}

// Copies a text of known length in one move.
template <size_t N>
inline char* PutLiteral(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

// Decimal, at most 20 bytes.
inline char* PutExportNumber(char* at, int64_t n) { return std::to_chars(at, at + 20, n).ptr; }
// `n` with a comma between each group of three digits, at most 27 bytes.
char* PutGroupedNumber(char* at, int64_t n);
// YYYY-MM-DD (10 bytes) as AppendIsoDate writes it; nullptr (nothing
// written) when the day number is no date of the years 1 to 9999.
char* PutIsoDate(char* at, DayNumber day);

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
