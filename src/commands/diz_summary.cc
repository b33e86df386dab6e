/*
 * Makes a one-line description out of one line of CP437 text. The line is first freed of escape
 * sequences and control bytes, then trimmed from both ends by two loops, and last copied with its
 * blanks squeezed. A line without a letter or digit is turned away before the trimming, which
 * depends on one being there.
 */
#include "commands/diz_summary.h"

#include "present/export_text.h"
#include "store/file_entry.h"

namespace qfx {

namespace {

bool IsDizBlank(unsigned char c) { return c == ' ' || c == 0xFF; }

// A letter or digit: ASCII, and the letters of CP437's upper half.
bool IsWordByte(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return (c >= 128 && c <= 154) || (c >= 160 && c <= 165) || (c >= 224 && c <= 235);
}

// No byte is both a frame and a word byte, so a run of these stops at a letter or digit.
bool IsFrameByte(unsigned char c) {
  if (c >= 176 && c <= 223) return true;
  switch (c) {
    case '|':
    case '-':
    case '=':
    case '*':
    case '+':
    case '#':
    case '~': return true;
    default: return false;
  }
}

// The line without escape sequences and control bytes.
std::string Printable(std::string_view line) {
  std::string text;
  text.reserve(line.size());
  for (size_t i = 0; i < line.size();) {
    auto c = static_cast<unsigned char>(line[i]);
    if (c == 0x1B) {
      i = SkipEscapeSequence(line, i);
      continue;
    }
    if (c == '\t') {
      text.push_back(' ');
    } else if (c >= 0x20 && c != 0x7F) {
      text.push_back(static_cast<char>(c));
    }
    ++i;
  }
  return text;
}

}  // namespace

std::optional<std::string> DizSummaryLine(std::string_view line) {
  std::string text = Printable(line);
  auto at = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  bool has_word = false;
  for (size_t i = 0; i < text.size() && !has_word; ++i) has_word = IsWordByte(at(i));
  if (!has_word) return std::nullopt;

  // [begin, end) always holds a word byte, which no frame run passes.
  size_t begin = 0;
  size_t end = text.size();
  for (;;) {
    while (IsDizBlank(at(begin))) ++begin;
    size_t run = begin;
    while (IsFrameByte(at(run))) ++run;
    // In "== C++ ==" both "==" touch a blank and go, while "++" touches the C and stays, which
    // leaves "C++".
    if (run == begin || IsWordByte(at(run))) break;
    begin = run;
  }
  for (;;) {
    while (IsDizBlank(at(end - 1))) --end;
    size_t run = end;
    while (IsFrameByte(at(run - 1))) --run;
    if (run == end || IsWordByte(at(run - 1))) break;
    end = run;
  }

  std::string summary;
  // The room is counted in bytes kept, so squeezed blanks use none of it.
  for (size_t i = begin; i < end && summary.size() < FileEntry::kDescriptionRoom; ++i) {
    if (IsDizBlank(at(i))) {
      // Looking back is within bounds: the byte at `begin` is no blank, so `i` is past it here.
      if (IsDizBlank(at(i - 1))) continue;
      summary.push_back(' ');
    } else {
      summary.push_back(text[i]);
    }
  }
  // The cut may end at a blank.
  if (summary.back() == ' ') summary.pop_back();
  return summary;
}

}  // namespace qfx
