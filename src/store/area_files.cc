/*
 * Judges file names by their characters, length and fixed patterns, without touching the disk. The
 * two reason functions return a fixed text for the first rule broken, or nullptr, so the order of
 * their tests decides which reason a caller sees.
 */
#include "store/area_files.h"

#include "store/file_entry.h"
#include "store/text.h"

namespace qfx {

namespace {

// The bytes a name may not hold, told apart at a glance.
struct NameBytes {
  // Indexed by the unsigned byte; 0 to 32 covers the control characters and the blank.
  bool barred[256] = {};
  constexpr NameBytes() {
    for (int byte = 0; byte < 33; ++byte) barred[byte] = true;
    barred[127] = true;
    for (char c : {'/', '\\', ':'}) barred[static_cast<unsigned char>(c)] = true;
  }
};
constexpr NameBytes kNameBytes;

}  // namespace

const char* UnusableNameReason(std::string_view name) {
  if (name.empty()) return "empty name";
  if (name.size() > FileEntry::kNameRoom) return "name longer than 12 characters";
  bool barred = false;
  // The whole name is gone through without an early way out, so a good name costs one pass and
  // only a bad one needs the second loop.
  for (char c : name) barred |= kNameBytes.barred[static_cast<unsigned char>(c)];
  if (!barred) return nullptr;
  // Which of them comes first tells the reason.
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == ' ') return "name holds a blank";
    if (byte < 32 || byte == 127) return "name holds a control character";
    if (c == '/' || c == '\\' || c == ':') return "name holds a path character";
  }
  return nullptr;
}

const char* RefusedNameReason(std::string_view name) {
  if (name.empty()) return "empty name";
  // Separators are looked for first, so "..\A" is reported for its separator and not for its "..".
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':') return "name holds a path separator";
  }
  if (name == "." || name.find("..") != std::string_view::npos) return "name holds \"..\"";
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == ' ') return "name holds a blank";
    if (byte < 32 || byte == 127) return "name holds a control character";
    if (std::string_view("\"*+,;<=>?[]|").find(c) != std::string_view::npos)
      return "name holds a character DOS forbids in a name";
  }
  // Length comes last: a long name with a wildcard is refused for the wildcard.
  if (name.size() > FileEntry::kNameRoom) return "name longer than 12 characters";
  return nullptr;
}

bool IsBoardFileName(std::string_view name) {
  std::string upper = UpperCase(name);
  std::string_view n = upper;
  static constexpr std::string_view kFixed[] = {"FILES.BBS",       "FILE_ID.DIZ", "DESC.SDI",
                                                "VERBOSE.DAT",     "QF.DAT",      "FBASES.DAT",
                                                "QFX-ANNOUNCE.TXT"};
  for (std::string_view fixed : kFixed) {
    if (n == fixed) return true;
  }
  if (n.size() >= 4 && n.substr(n.size() - 4) == ".DIR") return true;
  // Eight characters at least, so that prefix and ending cannot overlap: "QFX-.CFG" is the
  // shortest match.
  if (n.size() >= 8 && n.substr(0, 4) == "QFX-" && n.substr(n.size() - 4) == ".CFG") return true;
  return false;
}

}  // namespace qfx
