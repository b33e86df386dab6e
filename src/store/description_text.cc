/*
 * Turns UTF-8 descriptions into CP437 and back. Short and long texts both go through
 * Cp437FromUtf8, which gives up the whole text at the first character it cannot store. The long
 * one is converted line by line, so that an error can name its line, and then put in stored form
 * by ComposeVerboseText. EditableDescription and ParseEditedDescription are the two ends of a trip
 * through an editor; the parts that come back are still UTF-8, not yet converted or measured.
 */
#include "store/description_text.h"

#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "store/dos_text.h"
#include "store/file_entry.h"

namespace qfx {

namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

std::string_view WithoutByteOrderMark(std::string_view utf8) {
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  return utf8;
}

std::string LinePrefix(size_t line) {
  std::string text = "line ";
  AppendNumber(text, static_cast<int64_t>(line));
  return text + ": ";
}

std::string NotUtf8(unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "byte 0x";
  text += kHex[byte >> 4];
  text += kHex[byte & 15];
  return text + " is not UTF-8 (the text must be UTF-8)";
}

}  // namespace

std::optional<std::string> Cp437FromUtf8(std::string_view utf8, std::string* why, bool controls) {
  utf8 = WithoutByteOrderMark(utf8);
  std::string out;
  out.reserve(utf8.size());
  size_t at = 0;
  while (at < utf8.size()) {
    // NextUtf8 is given `at` to move on, so the start is kept for the message to name the byte
    // where decoding failed.
    size_t start = at;
    std::optional<char32_t> c = NextUtf8(utf8, &at);
    if (!c) {
      *why = NotUtf8(static_cast<unsigned char>(utf8[start]));
      return std::nullopt;
    }
    if (!controls && (*c < 0x20 || *c == 0x7F)) {
      *why = DescribeCharacter(*c) + " is a control character";
      return std::nullopt;
    }
    int byte = Cp437ByteOf(*c);
    if (byte < 0) {
      *why = DescribeCharacter(*c) + " has no CP437 character";
      return std::nullopt;
    }
    out += static_cast<char>(byte);
  }
  return out;
}

std::optional<std::string> ShortDescriptionFromUtf8(std::string_view utf8, std::string* why) {
  std::optional<std::string> out = Cp437FromUtf8(utf8, why);
  if (!out) return std::nullopt;
  // Measured after the conversion, where one character is one byte: "é" is two bytes in UTF-8 but
  // counts once against the room.
  if (out->size() > FileEntry::kDescriptionRoom) {
    *why = "the description is ";
    AppendNumber(*why, static_cast<int64_t>(out->size()));
    *why += " characters long; it holds at most 60";
    return std::nullopt;
  }
  return out;
}

std::optional<VerboseText> LongDescriptionFromUtf8(
    std::string_view utf8, std::string* why, const std::function<void(const std::string&)>& note) {
  utf8 = WithoutByteOrderMark(utf8);
  // Ctrl-Z ends the text, as on DOS; no byte of a longer character is one.
  utf8 = utf8.substr(0, utf8.find(static_cast<char>(kCtrlZ)));
  // Line by line in CP437, then read by the DOS rules.
  std::string cp437;
  cp437.reserve(utf8.size());
  size_t line = 1;
  for (size_t at = 0; at < utf8.size(); ++line) {
    size_t end = utf8.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = utf8.size();
    // Control characters such as a tab are let through here, unlike in a short description; the
    // line ends and Ctrl-Z have already been split off.
    std::optional<std::string> converted = Cp437FromUtf8(utf8.substr(at, end - at), why, true);
    if (!converted) {
      *why = LinePrefix(line) + *why;
      return std::nullopt;
    }
    // Only a glyph typed in the line gives one of these bytes.
    size_t ender = converted->find_first_of("\r\n\x1A");
    if (ender != std::string::npos) {
      size_t glyph_at = 0;
      std::string_view glyph = Cp437Glyph(static_cast<unsigned char>((*converted)[ender]));
      *why = LinePrefix(line) + DescribeCharacter(*NextUtf8(glyph, &glyph_at)) +
             " is the CP437 glyph of a byte that ends a line or the text there; "
             "a long description cannot hold it";
      return std::nullopt;
    }
    cp437 += *converted;
    // A last line without a line end gets none added.
    if (end == utf8.size()) break;
    cp437 += '\n';
    // CR LF is one line end.
    at = end + (utf8.substr(end, 2) == "\r\n" ? 2 : 1);
  }

  DosTextReader lines(cp437, LineEnds::kLinuxToo);
  size_t read = 0;
  std::vector<size_t> cut;
  // The callback counts the lines as they are read and remembers the numbers of those too long, so
  // the notes below can name them.
  VerboseText text = ComposeVerboseText(lines, [&](std::string_view each) {
    ++read;
    if (each.size() > VerboseStore::kMaxLineLength) cut.push_back(read);
  });
  if (note) {
    size_t stored = 0;
    // Each stored line is counted by its CR, which shows how many of the lines read found room.
    for (char c : text.bytes) stored += c == '\r' ? 1 : 0;
    for (size_t n : cut) {
      if (n <= stored) note(LinePrefix(n) + "cut to 60 characters, the most a line holds");
    }
    if (read > stored) {
      std::string said = "the text ends after line ";
      AppendNumber(said, static_cast<int64_t>(stored));
      note(said + ": a long description holds at most 65,535 bytes");
    }
  }
  return text;
}

std::string EditableDescription(std::string_view description, std::string_view long_text) {
  std::string out;
  AppendCp437AsUtf8(out, description);
  out += "\n\n";
  ForEachVerboseLine(long_text, [&out](std::string_view line) {
    AppendCp437AsUtf8(out, line);
    out += '\n';
  });
  return out;
}

EditedDescription ParseEditedDescription(std::string_view text) {
  EditedDescription edited;
  text = WithoutByteOrderMark(text);
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
    // The LF of a CR LF is skipped, or it would count as an empty line: "a\r\n\r\nb" must give
    // "a", "" and "b".
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  // This has to come before lines[0] is used: a text with anything but blanks has at least one
  // line, an empty text has none.
  edited.emptied = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (edited.emptied) return edited;
  edited.short_utf8 = std::string(lines[0]);
  size_t first = lines.size() > 1 && lines[1].empty() ? 2 : 1;
  // Stopping at `first` keeps the short description out of the trimming. For the lines "Title",
  // "", "a", "", "", `first` is 2 and `end` drops from 5 to 3, so the long text is "a" and an LF.
  size_t end = lines.size();
  while (end > first && lines[end - 1].empty()) --end;
  for (size_t i = first; i < end; ++i) {
    edited.long_utf8 += lines[i];
    edited.long_utf8 += '\n';
  }
  return edited;
}

}  // namespace qfx
