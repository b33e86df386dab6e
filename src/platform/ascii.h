#ifndef QFX_PLATFORM_ASCII_H_
#define QFX_PLATFORM_ASCII_H_

#include <string>
#include <string_view>

namespace qfx {

// Case as DOS folds it in names: only the letters a to z and A to Z, so
// every other byte (CP437 letters included) stays what it is.

inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperCaseAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

// A space or a tab: what parts the words of a line of a TIC or a
// configuration file.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace qfx

#endif
