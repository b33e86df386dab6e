/*
 * Reads the keyword lines of a TIC file into a Tic and matches Replaces patterns against names in
 * the way of DOS wildcards. ReadTic splits each line at its first blank, stores or parses the
 * value as its keyword needs and passes over the rest; it returns an empty string on success or
 * the reason for refusing. ReplacesMatches stands apart from it and compares base and ending
 * separately, each padded to a fixed width.
 */
#include "commands/tic.h"

#include "platform/ascii.h"
#include "store/area_files.h"
#include "store/dos_text.h"

namespace qfx {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<uint32_t> ParseCrc(std::string_view text) {
  // Eight hex digits fill 32 bits exactly, so no digit is shifted out. Fewer are accepted: 1F
  // gives 1 * 16 + 15 = 31.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

std::optional<int64_t> ParseSize(std::string_view text) {
  // Fifteen digits stay far below the int64_t limit, so the loop cannot overflow.
  if (text.empty() || text.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// One part of an 8.3 name as the FCB holds it: padded with blanks, a "*"
// turned into "?" to the end.
std::string FcbPart(std::string_view part, size_t width, bool pattern) {
  // At width 8 the pattern AB* becomes AB and six question marks, while the name ABC becomes ABC
  // and five blanks. Characters beyond the width are dropped.
  std::string out;
  for (char c : part) {
    if (out.size() == width) break;
    if (pattern && c == '*') {
      out.resize(width, '?');
      break;
    }
    out += AsciiUpper(c);
  }
  out.resize(width, ' ');
  return out;
}

bool FcbMatches(const std::string& pattern, const std::string& name) {
  // A question mark also matches a padding blank, so AB* covers AB itself. Both strings must have
  // the same width, as name is indexed by the pattern's length.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

}  // namespace

std::string ReadTic(std::string_view bytes, Tic* tic) {
  *tic = Tic();
  DosTextReader lines(bytes, LineEnds::kLinuxToo);
  std::string line;
  size_t count = 0;
  bool have_area = false, have_file = false, have_crc = false;
  while (lines.ReadLine(&line)) {
    if (++count > kMaxTicLines) return "more than " + std::to_string(kMaxTicLines) + " lines";
    std::string_view text = line;
    size_t blank = 0;
    while (blank < text.size() && !IsBlank(text[blank])) ++blank;
    std::string keyword = UpperCaseAscii(text.substr(0, blank));
    // Only the one blank after the keyword is dropped, so an Ldesc line keeps its indentation.
    std::string_view raw = blank < text.size() ? text.substr(blank + 1) : std::string_view();
    std::string_view value = Trimmed(raw);
    // The first of a keyword counts; Ldesc and Replaces gather.
    if (keyword == "AREA" && !have_area) {
      tic->area = std::string(value);
      have_area = !value.empty();
    } else if (keyword == "FILE" && !have_file) {
      tic->file = std::string(value);
      have_file = !value.empty();
    } else if (keyword == "DESC" && tic->description.empty()) {
      tic->description = std::string(value);
    } else if (keyword == "LDESC") {
      tic->long_lines.emplace_back(raw);
      tic->long_bytes += raw.size() + 1;
    } else if (keyword == "REPLACES" && !value.empty()) {
      tic->replaces.emplace_back(value);
    } else if (keyword == "CRC" && !have_crc) {
      std::optional<uint32_t> crc = ParseCrc(value);
      if (!crc) return "Crc " + std::string(value) + " is no CRC-32 of 8 hex digits";
      tic->crc = *crc;
      // Zero is a CRC like another, so a flag, not the value, tells that one was read.
      have_crc = true;
    } else if (keyword == "SIZE" && !tic->size) {
      tic->size = ParseSize(value);
      if (!tic->size) return "Size " + std::string(value) + " is no number of bytes";
    } else if (keyword == "FROM" && tic->from.empty()) {
      tic->from = std::string(value);
    } else if (keyword == "PW" && tic->password.empty()) {
      tic->password = std::string(value);
    }
  }
  // Checked after the last line, as the keywords may come in any order.
  if (!have_area) return "no Area line";
  if (!have_file) return "no File line";
  if (!have_crc) return "no Crc line";
  if (const char* why = ShortNameReason(tic->file)) {
    bool path = tic->file.find_first_of("/\\:") != std::string::npos || tic->file == "." ||
                tic->file == "..";
    return "File " + tic->file +
           (path ? " holds a path" : " is no DOS 8.3 name: " + std::string(why));
  }
  return "";
}

bool ReplacesMatches(std::string_view pattern, std::string_view name) {
  size_t dot = pattern.find('.');
  std::string_view pattern_base = pattern.substr(0, dot);
  // A pattern without a dot gets the ending * if it holds a star: ABC* matches ABC1.ZIP, while ABC
  // alone matches only a name without an ending.
  std::string_view pattern_extension =
      dot == std::string_view::npos
          ? (pattern.find('*') != std::string_view::npos ? std::string_view("*") : "")
          : pattern.substr(dot + 1);
  size_t name_dot = name.find('.');
  std::string_view name_base = name.substr(0, name_dot);
  std::string_view name_extension =
      name_dot == std::string_view::npos ? std::string_view() : name.substr(name_dot + 1);
  return FcbMatches(FcbPart(pattern_base, 8, true), FcbPart(name_base, 8, false)) &&
         FcbMatches(FcbPart(pattern_extension, 3, true), FcbPart(name_extension, 3, false));
}

}  // namespace qfx
