#include "store/record_search.h"

#include "platform/cp437.h"

namespace qfx {

namespace {

bool SameFolded(char a, char b) {
  return Cp437Fold(static_cast<unsigned char>(a)) == Cp437Fold(static_cast<unsigned char>(b));
}

// Glob matching with one way back: to just after the last "*" seen.
bool MatchesGlob(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameFolded(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesDosWildcard(std::string_view pattern, std::string_view name) {
  if (MatchesGlob(pattern, name)) return true;
  // "NAME.*" also names NAME, which has no extension.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return MatchesGlob(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

SearchPattern::SearchPattern(std::string_view cp437) : pattern_(cp437) {
  for (char c : cp437) folded_ += static_cast<char>(Cp437Fold(static_cast<unsigned char>(c)));
  if (folded_.empty()) return;
  word_start_ = IsCp437WordByte(static_cast<unsigned char>(folded_.front()));
  word_end_ = IsCp437WordByte(static_cast<unsigned char>(folded_.back()));
  unsigned char first = static_cast<unsigned char>(folded_.front());
  for (int byte = 0; byte < 256; ++byte)
    starts_[static_cast<size_t>(byte)] = Cp437Fold(static_cast<unsigned char>(byte)) == first;
}

bool SearchPattern::InText(std::string_view text) const {
  size_t m = folded_.size();
  if (m == 0 || text.size() < m) return false;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* want = reinterpret_cast<const unsigned char*>(folded_.data());
  size_t last = text.size() - m;
  for (size_t i = 0; i <= last; ++i) {
    if (!starts_[bytes[i]]) continue;
    size_t k = 1;
    while (k < m && Cp437Fold(bytes[i + k]) == want[k]) ++k;
    if (k < m) continue;
    if (word_start_ && i > 0 && IsCp437WordByte(bytes[i - 1])) continue;
    if (word_end_ && i + m < text.size() && IsCp437WordByte(bytes[i + m])) continue;
    return true;
  }
  return false;
}

}  // namespace qfx
