/*
 * Parses one configuration line from left to right, cutting each part off the front of a
 * string_view. The result is built in a local and moved out only on success, so a rejected line
 * leaves the caller's struct untouched.
 */
#include "commands/add_config.h"

#include "store/area_catalogue.h"
#include "store/file_entry.h"
#include "store/number.h"
#include "store/text.h"

namespace qfx {

namespace {

void SkipSpaces(std::string_view& text) {
  while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
}

}  // namespace

int ParseAddConfigLine(std::string_view line, AddConfigLine* parsed) {
  if (line.empty()) return -1;
  AddConfigLine result;

  std::string_view text = line;
  size_t space = text.find(' ');
  // With no space in the line the area stays empty and the text whole; the number check below then
  // rejects it.
  std::string_view area =
      space == std::string_view::npos ? std::string_view() : text.substr(0, space);
  if (space != std::string_view::npos) text.remove_prefix(space + 1);
  result.area_name = UpperCase(Cut(area, AreaRecord::kNameRoom));
  SkipSpaces(text);

  while (!text.empty() && text[0] == '/') {
    // Only the first letter after the slash counts, in either case: "/AF" sets announce alone, and
    // an unknown switch is skipped.
    char letter = text.size() > 1 ? UpperCase(text.substr(1, 1))[0] : '\0';
    if (letter == 'A') result.announce = true;
    if (letter == 'F') result.free = true;
    if (letter == 'U') result.unvalidated = true;
    size_t end = text.find(' ');
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    SkipSpaces(text);
  }

  // The number must be followed by a space; the name is the rest.
  size_t number_end = text.find(' ');
  // "GAMES 12 " passes with an empty user name, while "GAMES 12" is rejected here.
  if (number_end == std::string_view::npos) return -1;
  std::optional<int32_t> number = ParseNumber(text.substr(0, number_end));
  if (!number) return -1;
  result.user_number = *number;
  text.remove_prefix(number_end + 1);
  SkipSpaces(text);
  result.user_name = std::string(Cut(text, FileEntry::kUploaderNameRoom));
  *parsed = std::move(result);
  return 0;
}

}  // namespace qfx
