/*
 * Turns the lines of toss's configuration into the settings its run works by, and looks up tags
 * and addresses in them. The loader passes in one line at a time; the keyword is cut off its front
 * and the rest is read as that keyword needs. The views used on the way point into the caller's
 * line, so what is kept is copied into strings. A line that is refused leaves the config as it
 * was. A later INBOUND, BAD or HOLD replaces the earlier one, while of several AREA or PASSWORD
 * lines for one key the first counts.
 */
#include "commands/tic_config.h"

#include "platform/ascii.h"
#include "store/area_catalogue.h"
#include "store/file_entry.h"
#include "store/number.h"
#include "store/text.h"

namespace qfx {

namespace {

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}

// The next field, taken off the front of `text`.
std::string_view TakeField(std::string_view& text) {
  SkipBlanks(text);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  std::string_view field = text.substr(0, end);
  text.remove_prefix(end);
  // Blanks after the field go too, so callers can test `text.empty()` for "nothing more" and
  // `text.front()` for the next field's first character.
  SkipBlanks(text);
  return field;
}

std::string_view Rest(std::string_view text) {
  SkipBlanks(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Fills a line of its own and adds it only once every check has passed. "NET files /a /R 12 New
// Files" gives area FILES, announce and replace set, number 12 and the name "New Files".
std::string ReadAreaLine(std::string_view text, TossConfig* config) {
  TicAreaLine line;
  line.tag = std::string(TakeField(text));
  std::string_view area = TakeField(text);
  if (line.tag.empty() || area.empty()) return "AREA needs a tag and an area";
  line.area_name = UpperCase(Cut(area, AreaRecord::kNameRoom));
  while (!text.empty() && text.front() == '/') {
    std::string_view word = TakeField(text);
    // A word of any other length, such as "/A/F", becomes '\0', which matches no switch and is
    // refused below.
    char letter = word.size() == 2 ? AsciiUpper(word[1]) : '\0';
    if (letter == 'A') {
      line.announce = true;
    } else if (letter == 'F') {
      line.free = true;
    } else if (letter == 'U') {
      line.unvalidated = true;
    } else if (letter == 'R') {
      line.replace = true;
    } else {
      return "AREA switch " + std::string(word) + " is none of /A /F /U /R";
    }
  }
  if (!text.empty()) {
    std::string_view number = TakeField(text);
    std::optional<int32_t> value = ParseNumber(number);
    if (!value) return "AREA uploader number " + std::string(number) + " is no number";
    // The name is all that is left, as it may hold blanks.
    std::string_view name = Rest(text);
    if (name.empty()) return "AREA uploader number " + std::string(number) + " has no name";
    line.user_number = *value;
    line.user_name = std::string(Cut(name, FileEntry::kUploaderNameRoom));
  }
  if (config->AreaOf(line.tag) != nullptr) return "a second AREA line for tag " + line.tag;
  config->areas.push_back(std::move(line));
  return "";
}

}  // namespace

// The pointer leads into `areas`, so adding another line may invalidate it.
const TicAreaLine* TossConfig::AreaOf(std::string_view tag) const {
  for (const TicAreaLine& line : areas) {
    if (EqualsIgnoringAsciiCase(line.tag, tag)) return &line;
  }
  return nullptr;
}

const std::string* TossConfig::PasswordOf(std::string_view address) const {
  for (const Password& entry : passwords) {
    if (EqualsIgnoringAsciiCase(entry.address, address)) return &entry.password;
  }
  return nullptr;
}

std::string ReadTossConfigLine(std::string_view line, TossConfig* config) {
  std::string_view text = line;
  SkipBlanks(text);
  if (text.empty() || text.front() == ';') return "";
  std::string keyword = UpperCaseAscii(TakeField(text));
  if (keyword == "INBOUND" || keyword == "BAD") {
    std::string_view dir = Rest(text);
    if (dir.empty()) return keyword + " needs a directory";
    (keyword == "INBOUND" ? config->inbound : config->bad) = std::string(dir);
    return "";
  }
  if (keyword == "HOLD") {
    std::string_view hours = Rest(text);
    std::optional<int32_t> value = ParseNumber(hours);
    if (!value || *value < 0 || *value > TossConfig::kMostHoldHours) {
      return "HOLD " + std::string(hours) + " is no number of hours from 0 to " +
             std::to_string(TossConfig::kMostHoldHours);
    }
    config->hold_hours = *value;
    return "";
  }
  if (keyword == "PASSWORD") {
    std::string_view address = TakeField(text);
    std::string_view password = TakeField(text);
    // Text left after two fields means a third word: a password cannot hold a blank.
    if (address.empty() || password.empty() || !text.empty())
      return "PASSWORD needs an address and one password";
    config->passwords.push_back({std::string(address), std::string(password)});
    return "";
  }
  if (keyword == "AREA") return ReadAreaLine(text, config);
  return "unknown keyword " + keyword;
}

}  // namespace qfx
