// QFX-ADD.CFG lines: the limits of the parsed fields, and the fields
// against a reading of the line by column positions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/add_config.h"
#include "fuzz_check.h"
#include "store/number.h"

namespace {

bool HasLowerCase(const std::string& text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

std::string Upper(std::string_view text) {
  std::string upper;
  // Plain ASCII arithmetic, so the locale plays no part: 'a' (97) becomes 'A' (65), and bytes
  // outside a to z pass unchanged.
  for (char c : text) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  return upper;
}

// The same line walked by index. Returns false for a rejected line.
bool ReferenceLine(std::string_view line, qfx::AddConfigLine* out) {
  // Rejection can come after some fields of out are filled, so the caller may compare them just
  // for an accepted line.
  if (line.empty()) return false;
  size_t i = 0;
  size_t first_space = line.find(' ');
  if (first_space != std::string_view::npos) {
    // A line that begins with a space has first_space 0 and so an empty area name; a longer name
    // is cut to 8 characters.
    out->area_name = Upper(line.substr(0, first_space < 8 ? first_space : 8));
    i = first_space + 1;
  }
  while (i < line.size() && line[i] == ' ') ++i;
  while (i < line.size() && line[i] == '/') {
    // A slash as the last byte has no letter after it; the zero byte matches no switch.
    char letter = i + 1 < line.size() ? line[i + 1] : '\0';
    // One letter decides: "/abc" sets announce, and the rest up to the space is skipped. Unknown
    // letters are passed over without rejecting the line.
    if (letter == 'a' || letter == 'A') out->announce = true;
    if (letter == 'f' || letter == 'F') out->free = true;
    if (letter == 'u' || letter == 'U') out->unvalidated = true;
    while (i < line.size() && line[i] != ' ') ++i;
    while (i < line.size() && line[i] == ' ') ++i;
  }
  // The number needs a space after it. "GAMES /A 12 Bob" gives GAMES, announce, 12 and Bob, while
  // "GAMES /A 12" is rejected.
  size_t number_end = line.find(' ', i);
  if (number_end == std::string_view::npos) return false;
  std::optional<int32_t> number = qfx::ParseNumber(line.substr(i, number_end - i));
  if (!number) return false;
  out->user_number = *number;
  i = number_end + 1;
  while (i < line.size() && line[i] == ' ') ++i;
  // i is at most line.size() here, which substr accepts, so a missing name becomes an empty one.
  out->user_name = std::string(line.substr(i, 35));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);

  qfx::AddConfigLine parsed;
  int result = qfx::ParseAddConfigLine(line, &parsed);
  FUZZ_CHECK(result == 0 || result == -1);

  qfx::AddConfigLine expected;
  bool accepted = ReferenceLine(line, &expected);
  FUZZ_CHECK(accepted == (result == 0));
  if (result != 0) return 0;
  FUZZ_CHECK(parsed.area_name.size() <= 8);
  FUZZ_CHECK(!HasLowerCase(parsed.area_name));
  FUZZ_CHECK(parsed.user_name.size() <= 35);
  FUZZ_CHECK(parsed.area_name == expected.area_name);
  FUZZ_CHECK(parsed.announce == expected.announce);
  FUZZ_CHECK(parsed.free == expected.free);
  FUZZ_CHECK(parsed.unvalidated == expected.unvalidated);
  FUZZ_CHECK(parsed.user_number == expected.user_number);
  FUZZ_CHECK(parsed.user_name == expected.user_name);
  return 0;
}
