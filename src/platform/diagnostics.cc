#include "platform/diagnostics.h"

#include <optional>

#include "platform/cp437.h"

namespace qfx {

namespace {

// The length of the well-formed UTF-8 character at `text[at]` that prints
// as itself, or 0. C1 controls, line and paragraph separators and the
// marks that turn the direction of text can change what a terminal shows
// of the rest of the line.
size_t PrintableUtf8Length(std::string_view text, size_t at) {
  size_t end = at;
  std::optional<char32_t> code = NextUtf8(text, &end);
  if (!code || *code < 0xA0 || *code == 0x2028 || *code == 0x2029 || *code == 0x200E ||
      *code == 0x200F || (*code >= 0x202A && *code <= 0x202E) ||
      (*code >= 0x2066 && *code <= 0x2069) || *code == 0x061C)
    return 0;
  return end - at;
}

// Whether every byte past ASCII is part of a printable UTF-8 character.
bool IsPrintableUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
    } else if (size_t length = PrintableUtf8Length(text, i)) {
      i += length;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string LineForPeople(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  if (!IsPrintableUtf8(text)) {
    AppendCp437AsUtf8(line, text);
    return line;
  }
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      line.append(Cp437Glyph(byte));
    } else {
      line.push_back(c);
    }
  }
  return line;
}

void Diagnostics::Warning(std::string_view text) {
  // Counted before the switch is looked at, so silenced warnings count too.
  ++warning_count_;
  if (warnings_) Emit("qfx: warning: ", text);
}

void Diagnostics::WarningOnce(std::string_view text) {
  // emplace gives false for a text already in the set.
  if (!said_once_.emplace(text).second) return;
  Warning(text);
}

void Diagnostics::Error(std::string_view text) { Emit("qfx: ", text); }

// Back to the line's start and the line erased; a progress line is kept
// shorter than any terminal is wide, so it never wraps.
constexpr std::string_view kEraseLine = "\r\x1B[K";

void Diagnostics::ShowProgress(std::string_view text) {
  std::string line(kEraseLine);
  line.append(LineForPeople(text));
  progress_shown_ = true;
  sink_.Write(line.data(), line.size());
}

void Diagnostics::ClearProgress() {
  if (!progress_shown_) return;
  progress_shown_ = false;
  sink_.Write(kEraseLine.data(), kEraseLine.size());
}

void Diagnostics::Emit(std::string_view prefix, std::string_view text) {
  ClearProgress();
  std::string line(prefix);
  line.append(LineForPeople(text));
  line.push_back('\n');
  sink_.Write(line.data(), line.size());
}

}  // namespace qfx
