#include "present/export_text.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/cp437.h"
#include "platform/fast_paths.h"
#include "present/export_buffer.h"
#include "present/list_text_sse2.h"
#include "present/plain_prefix_sse2.h"
#include "store/dos_text.h"

namespace qfx {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kBel = 0x07;

bool Between(char c, int low, int high) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= low && u <= high;
}

}  // namespace

// For an ESC inside the text the result is at least at + 1 and at most the text's length, so a
// caller's loop moves on. With at 0, ESC [ 1 ; 3 1 m is seven bytes and gives 7.
size_t SkipEscapeSequence(std::string_view text, size_t at) {
  size_t n = text.size();
  size_t i = at + 1;
  if (i >= n) return i;
  char kind = text[i];
  if (kind == '[') {
    // CSI: parameters and intermediates, then one final byte.
    ++i;
    while (i < n && Between(text[i], 0x20, 0x3F)) ++i;
    // A byte that cannot end the sequence is not consumed; the caller goes on from it as ordinary
    // input.
    if (i < n && Between(text[i], 0x40, 0x7E)) ++i;
    return i;
  }
  if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
    // A control string (OSC, DCS, SOS, PM, APC): up to BEL or ESC \. Its
    // payload is no text, so an unended one runs to the end.
    ++i;
    while (i < n) {
      if (text[i] == kBel) return i + 1;
      if (text[i] == kEsc && i + 1 < n && text[i + 1] == '\\') return i + 2;
      ++i;
    }
    return i;
  }
  if (Between(kind, 0x20, 0x2F)) {
    while (i < n && Between(text[i], 0x20, 0x2F)) ++i;
    if (i < n && Between(text[i], 0x30, 0x7E)) ++i;
    return i;
  }
  if (Between(kind, 0x30, 0x7E)) return i + 1;
  return i;  // a lone ESC
}

namespace {

// SkipEscapeSequence with the colour sequences of ANSI art, CSI, looked
// at here: a text of art holds several a line.
inline size_t SkipSequence(std::string_view text, size_t at) {
  size_t n = text.size();
  if (at + 1 < n && text[at + 1] == '[') {
    size_t i = at + 2;
    while (i < n && Between(text[i], 0x20, 0x3F)) ++i;
    if (i < n && Between(text[i], 0x40, 0x7E)) ++i;
    return i;
  }
  return SkipEscapeSequence(text, at);
}

void AppendPadded(std::string& out, int value, int width) {
  char digits[12];
  int length = 0;
  // The value must not be negative. Digits come out lowest first and are pushed in reverse; 0
  // still gives one digit, and a value wider than the width is not cut.
  unsigned v = static_cast<unsigned>(value);
  do {
    digits[length++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int i = length; i < width; ++i) out.push_back('0');
  while (length > 0) out.push_back(digits[--length]);
}

}  // namespace

void AppendExportText(std::string& out, std::string_view cp437) {
  size_t n = cp437.size();
  size_t i = 0;
  while (i < n) {
    size_t run = i;
    // Printable ASCII, in runs: almost all of any board's text.
    while (run < n && static_cast<unsigned char>(cp437[run] - 0x20) < 0x5F) ++run;
    out.append(cp437.substr(i, run - i));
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

EscapeSet::EscapeSet(const TextEscape* escapes, size_t count) {
  for (int byte = 0; byte < 256; ++byte) {
    ExportCode& code = codes_[static_cast<size_t>(byte)];
    std::string_view text;
    char c = static_cast<char>(byte);
    if (byte == 0x1B) {
      code.length = kEscapeSequence;
      continue;
    }
    if (byte >= 0x20 && byte < 0x7F) {
      text = std::string_view(&c, 1);
      plain_[static_cast<size_t>(byte)] = true;
    } else if (byte == '\t') {
      text = " ";
    } else if (byte >= 0x80) {
      text = Cp437Glyph(static_cast<unsigned char>(byte));
    }  // else a control byte, or DEL: nothing
    if (!text.empty()) std::memcpy(code.bytes, text.data(), text.size());
    code.length = static_cast<uint8_t>(text.size());
  }
  for (size_t i = 0; i < count; ++i) {
    unsigned char byte = static_cast<unsigned char>(escapes[i].byte);
    ExportCode& code = codes_[byte];
    std::memcpy(code.bytes, escapes[i].text.data(), escapes[i].text.size());
    code.length = static_cast<uint8_t>(escapes[i].text.size());
    plain_[byte] = false;
    std::memset(repeated_[escaped_count_++], escapes[i].byte, 16);
  }
}

std::string_view EscapeSet::Escape(char byte) const {
  unsigned char c = static_cast<unsigned char>(byte);
  if (c < 0x20 || c >= 0x7F || plain_[c]) return {};
  return std::string_view(codes_[c].bytes, codes_[c].length);
}

size_t PlainPrefixBytewise(std::string_view bytes, const EscapeSet& set) {
  size_t i = 0;
  while (i < bytes.size() && set.Plain(static_cast<unsigned char>(bytes[i]))) ++i;
  return i;
}

namespace {

// Chosen once, as the program starts: a choice made on first use would be
// looked at again on every call.
const auto kPlainPrefix = FastPathOn("text-sse2") ? PlainPrefixSse2 : PlainPrefixBytewise;

}  // namespace

size_t PlainPrefix(std::string_view bytes, const EscapeSet& set) {
  return kPlainPrefix(bytes, set);
}

void AppendEscaped(std::string& out, std::string_view utf8, const EscapeSet& set) {
  for (char c : utf8) {
    std::string_view escape = set.Escape(c);
    if (escape.empty()) {
      out.push_back(c);
    } else {
      out.append(escape);
    }
  }
}

namespace {

// Copies n bytes in moves of a fixed size, the last of which may overlap
// the one before: for runs as short as a board's texts, less than a call
// to memcpy costs.
inline void CopyRun(char* to, const unsigned char* from, size_t n) {
  if (n >= 16) {
    for (size_t at = 0; at + 16 < n; at += 16) std::memcpy(to + at, from + at, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t at = 0; at < n; ++at) to[at] = static_cast<char>(from[at]);
  }
}

// The UTF-8 of CP437 bytes 0x80 to 0xFF in four bytes each, the last its
// length, so a run of them is coded with one move per byte.
struct HighGlyph {
  char bytes[3];
  uint8_t length;
};
struct HighGlyphs {
  HighGlyph glyph[128];
};

HighGlyphs MakeHighGlyphs() {
  HighGlyphs table{};
  for (int byte = 0x80; byte < 0x100; ++byte) {
    std::string_view text = Cp437Glyph(static_cast<unsigned char>(byte));
    HighGlyph& g = table.glyph[byte - 0x80];
    // Every glyph past ASCII is of the Basic Multilingual Plane.
    std::memcpy(g.bytes, text.data(), text.size() < 3 ? text.size() : 3);
    g.length = static_cast<uint8_t>(text.size());
  }
  return table;
}

const HighGlyphs kHighGlyphs = MakeHighGlyphs();

// The codes of [p, end) written at `at`, to `end`; an escape sequence ends
// there too. The room is ExportRoom of the bytes.
char* PutCodedRun(char* at, const unsigned char* p, const unsigned char* end,
                  const EscapeSet& set) {
  while (p < end) {
    if (set.Plain(*p)) {
      size_t plain = PlainPrefix(
          std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p)), set);
      CopyRun(at, p, plain);
      at += plain;
      p += plain;
      if (p == end) break;
    }
    // Art is mostly bytes past ASCII, one after another: coded here
    // without a look at the escapes.
    while (*p >= 0x80) {
      HighGlyph g = kHighGlyphs.glyph[*p - 0x80];
      std::memcpy(at, &g, sizeof g);
      at += g.length;
      if (++p == end) return at;
    }
    // The byte after a run is coded whatever the scan said, so each turn
    // takes at least one byte.
    const ExportCode& code = set.Code(*p);
    if (code.length == kEscapeSequence) [[unlikely]] {
      std::string_view rest(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
      p += SkipSequence(rest, 0);
      continue;
    }
    // Eight bytes moved whole; the room holds them.
    std::memcpy(at, &code, sizeof code);
    at += code.length;
    ++p;
  }
  return at;
}

}  // namespace

char* PutExportText(char* at, std::string_view cp437, const EscapeSet& set) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(cp437.data());
  return PutCodedRun(at, p, p + cp437.size(), set);
}

char* PutExportLines(char* at, std::string_view long_text, const EscapeSet& set,
                     std::string_view between) {
  if (long_text.size() < 2) return at;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(long_text.data());
  // The last byte ends the last line and is never looked at.
  const unsigned char* end = p + long_text.size() - 1;
  // Held in eight bytes, so each is copied whole with one move.
  char gap[8] = {};
  for (size_t i = 0; i < between.size(); ++i) gap[i] = between[i];
  for (bool first = true; p < end; first = false) {
    if (!first) {
      std::memcpy(at, gap, sizeof gap);
      at += between.size();
    }
    const void* cr = std::memchr(p, '\r', static_cast<size_t>(end - p));
    const unsigned char* line_end = cr != nullptr ? static_cast<const unsigned char*>(cr) : end;
    // A line longer than the board's is cut; the rest of it is passed over.
    const unsigned char* cut = static_cast<size_t>(line_end - p) > DosTextReader::kMaxLine
                                   ? p + DosTextReader::kMaxLine
                                   : line_end;
    at = PutCodedRun(at, p, cut, set);
    p = line_end + 1;
  }
  return at;
}

namespace {

const auto kKeptPrefix = FastPathOn("list-sse2") ? KeptPrefixSse2 : KeptPrefixBytewise;

}  // namespace

char* PutListText(char* at, std::string_view cp437) {
  size_t n = cp437.size();
  size_t i = 0;
  while (i < n) {
    // Everything but the control bytes and DEL stands as itself.
    size_t run = kKeptPrefix(cp437.substr(i));
    CopyRun(at, reinterpret_cast<const unsigned char*>(cp437.data() + i), run);
    at += run;
    i += run;
    if (i >= n) break;
    if (cp437[i] == kEsc) {
      i = SkipSequence(cp437, i);
    } else {
      if (cp437[i] == '\t') *at++ = ' ';
      ++i;
    }
  }
  return at;
}

char* PutCp437AsUtf8(char* at, std::string_view cp437) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(cp437.data());
  const unsigned char* end = p + cp437.size();
  while (p < end) {
    // ASCII eight bytes at a time, the rest as art comes: a glyph a byte.
    uint64_t eight;
    while (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080ULL) == 0)) {
      std::memcpy(at, &eight, 8);
      at += 8;
      p += 8;
    }
    while (p < end && *p >= 0x80) {
      HighGlyph g = kHighGlyphs.glyph[*p++ - 0x80];
      std::memcpy(at, &g, sizeof g);
      at += g.length;
    }
    while (p < end && *p < 0x80) *at++ = static_cast<char>(*p++);
  }
  return at;
}

void AppendUtf8AsCp437(std::string& out, std::string_view utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (i + length > utf8.size()) length = utf8.size() - i;
    std::string_view character = utf8.substr(i, length);
    i += length;
    char byte = '?';
    for (int b = 0x80; b < 0x100; ++b) {
      if (Cp437Glyph(static_cast<unsigned char>(b)) == character) {
        byte = static_cast<char>(b);
        break;
      }
    }
    out.push_back(byte);
  }
}

char* PutHumanSize(char* at, int64_t bytes) {
  if (bytes < 1024) {
    at = PutGroupedNumber(at, bytes);
    return bytes == 1 ? PutLiteral(at, " byte") : PutLiteral(at, " bytes");
  }
  static constexpr const char* kUnits[] = {" KB", " MB", " GB", " TB", " PB", " EB"};
  uint64_t b = static_cast<uint64_t>(bytes);
  uint64_t unit = 1024;
  for (size_t u = 0;; ++u, unit *= 1024) {
    bool last = u + 1 == std::size(kUnits);
    // Tenths below ten units, whole units above, each rounded; a size
    // that rounds to 1,024 of them is one of the next.
    {
      // Past 2^60 bytes, of whole kilobytes: the tenths stay in range.
      bool huge = b > UINT64_MAX / 10;
      uint64_t of = huge ? b >> 10 : b;
      uint64_t per = huge ? unit >> 10 : unit;
      uint64_t tenths = (of * 10 + per / 2) / per;
      if (tenths < 100) {
        at = PutExportNumber(at, static_cast<int64_t>(tenths / 10));
        *at++ = '.';
        *at++ = static_cast<char>('0' + tenths % 10);
        size_t n = std::strlen(kUnits[u]);
        std::memcpy(at, kUnits[u], n);
        return at + n;
      }
    }
    uint64_t whole = b / unit + (b % unit >= unit / 2 ? 1 : 0);
    if (whole < 1024 || last) {
      at = PutGroupedNumber(at, static_cast<int64_t>(whole));
      size_t n = std::strlen(kUnits[u]);
      std::memcpy(at, kUnits[u], n);
      return at + n;
    }
  }
}

void AppendLinuxText(std::string& out, std::string_view bytes) {
  size_t n = bytes.size();
  size_t i = 0;
  auto byte = [&bytes](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    unsigned char c = byte(i);
    if (c < 0x80) {
      if (c >= 0x20 && c != 0x7F) out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // The length of a well-formed sequence starting here, or 0.
    size_t length = 0;
    // 0xC0, 0xC1, stray continuation bytes and 0xF5 up match none of these branches, so the length
    // stays 0 and the byte is replaced.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
    }
    bool ok = length > 0 && i + length <= n;
    for (size_t k = 1; ok && k < length; ++k) ok = (byte(i + k) & 0xC0) == 0x80;
    if (ok && length >= 3) {
      unsigned char second = byte(i + 1);
      // No overlong forms, no surrogates, nothing past U+10FFFF.
      if (c == 0xE0 && second < 0xA0) ok = false;
      if (c == 0xED && second > 0x9F) ok = false;
      if (c == 0xF0 && second < 0x90) ok = false;
      if (c == 0xF4 && second > 0x8F) ok = false;
    }
    if (ok && length == 2 && c == 0xC2 && byte(i + 1) < 0xA0) {
      i += 2;  // a C1 control
      continue;
    }
    if (ok) {
      out.append(bytes.data() + i, length);
      i += length;
    } else {
      out.append("\xEF\xBF\xBD");
      // Only one byte is passed, so what follows a broken lead is read afresh: C3 41 gives U+FFFD
      // and then A.
      ++i;
    }
  }
}

namespace {

// Requires the date to convert back to the same day number, tried only once its fields are in
// range.
bool IsDate(const CalendarDate& date, DayNumber day) {
  return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 &&
         date.day >= 1 && date.day <= 31 && DayFromDate(date.month, date.day, date.year) == day;
}

}  // namespace

bool DayIsDate(DayNumber day) {
  // As PutIsoDate tells it, from the days it remembers.
  char text[10];
  return PutIsoDate(text, day) != nullptr;
}

bool AppendIsoDate(std::string& out, DayNumber day) {
  CalendarDate date = DateFromDay(day);
  if (!IsDate(date, day)) return false;
  AppendPadded(out, date.year, 4);
  out.push_back('-');
  AppendPadded(out, date.month, 2);
  out.push_back('-');
  AppendPadded(out, date.day, 2);
  return true;
}

void AppendIsoTime(std::string& out, const CivilTime& time) {
  AppendPadded(out, time.date.year, 4);
  out.push_back('-');
  AppendPadded(out, time.date.month, 2);
  out.push_back('-');
  AppendPadded(out, time.date.day, 2);
  out.push_back('T');
  AppendPadded(out, time.hour, 2);
  out.push_back(':');
  AppendPadded(out, time.minute, 2);
  out.push_back(':');
  AppendPadded(out, time.second, 2);
  int offset = time.utc_offset_minutes;
  if (offset == 0) {
    out.push_back('Z');
    return;
  }
  out.push_back(offset < 0 ? '-' : '+');
  // AppendPadded takes no negative value, and the sign is already out: -210 gives -03:30.
  if (offset < 0) offset = -offset;
  AppendPadded(out, offset / 60, 2);
  out.push_back(':');
  AppendPadded(out, offset % 60, 2);
}

std::optional<DayNumber> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int fields[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8};
  const int widths[3] = {4, 2, 2};
  for (int f = 0; f < 3; ++f) {
    for (int k = 0; k < widths[f]; ++k) {
      char c = text[static_cast<size_t>(starts[f] + k)];
      if (c < '0' || c > '9') return std::nullopt;
      fields[f] = fields[f] * 10 + (c - '0');
    }
  }
  int year = fields[0], month = fields[1], day = fields[2];
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  DayNumber number = DayFromDate(month, day, year);
  CalendarDate back = DateFromDay(number);
  // The ranges above let 2023-02-30 through; it fails here, since no day number converts back to
  // it.
  if (back.year != year || back.month != month || back.day != day) return std::nullopt;
  return number;
}

char* PutGroupedNumber(char* at, int64_t n) {
  if (n < 0) *at++ = '-';
  // Negating as unsigned keeps the lowest int64_t from overflowing.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  char digits[20];
  size_t count = static_cast<size_t>(std::to_chars(digits, digits + 20, magnitude).ptr - digits);
  for (size_t i = 0; i < count; ++i) {
    // A comma goes wherever a multiple of three digits is left: 1234567 has seven, so before the
    // second and the fifth.
    if (i > 0 && (count - i) % 3 == 0) *at++ = ',';
    *at++ = digits[i];
  }
  return at;
}

char* PutIsoDate(char* at, DayNumber day) {
  // An export shows the same few dates over and over: the texts of some
  // eleven years of days are remembered.
  struct Remembered {
    DayNumber day;
    char text[10];
    bool filled;
    bool date;
  };
  static thread_local Remembered recent[4096];
  // Days 4096 apart share a slot and displace each other; the cast keeps the index in range for a
  // negative day.
  Remembered& slot = recent[static_cast<uint32_t>(day) % 4096];
  // Slots start zeroed, so without filled day 0 would match one never computed.
  if (!slot.filled || slot.day != day) {
    std::string text;
    slot.date = AppendIsoDate(text, day);
    if (slot.date) std::memcpy(slot.text, text.data(), 10);
    slot.day = day;
    slot.filled = true;
  }
  if (!slot.date) return nullptr;
  std::memcpy(at, slot.text, 10);
  return at + 10;
}

void AppendGroupedNumber(std::string& out, int64_t n) {
  char text[28];
  out.append(text, PutGroupedNumber(text, n));
}

}  // namespace qfx
