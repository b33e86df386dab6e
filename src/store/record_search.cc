/*
 * Matches search patterns against record names and against CP437 text, ignoring case in both.
 * Names go through a backtracking glob matcher, with a second try for patterns ending in ".*". For
 * text, the SearchPattern constructor builds the fold and word tables once; InText then jumps
 * between bytes that could start the pattern and has At verify each one.
 */
#include "store/record_search.h"

#include "platform/cp437.h"
#include "store/byte_scan.h"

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
      // Let the star take one more character and retry the rest: for "*.C" on "A.B.C", the first
      // dot leads to B, so the star grows until it holds "A.B".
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
  for (int byte = 0; byte < 256; ++byte) {
    fold_[static_cast<size_t>(byte)] = Cp437Fold(static_cast<unsigned char>(byte));
    word_[static_cast<size_t>(byte)] = IsCp437WordByte(static_cast<unsigned char>(byte));
  }
  for (char c : cp437) folded_ += static_cast<char>(fold_[static_cast<unsigned char>(c)]);
  // front() and back() below need a character; InText finds nothing for an empty pattern.
  if (folded_.empty()) return;
  word_start_ = word_[static_cast<unsigned char>(folded_.front())];
  word_end_ = word_[static_cast<unsigned char>(folded_.back())];
  first_ = first_other_ = static_cast<unsigned char>(folded_.front());
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != first_ && fold_[static_cast<size_t>(byte)] == first_)
      first_other_ = static_cast<unsigned char>(byte);
  }
}

// The caller has already matched the first byte and ensured that the whole pattern fits from `at`,
// so the loop starts at 1 without bounds checks.
bool SearchPattern::At(const unsigned char* text, size_t size, size_t at) const {
  const unsigned char* want = reinterpret_cast<const unsigned char*>(folded_.data());
  size_t m = folded_.size();
  for (size_t k = 1; k < m; ++k) {
    if (fold_[text[at + k]] != want[k]) return false;
  }
  // "DOS" is refused inside "MSDOS", but InText goes on to later places.
  if (word_start_ && at > 0 && word_[text[at - 1]]) return false;
  if (word_end_ && at + m < size && word_[text[at + m]]) return false;
  return true;
}

bool SearchPattern::InText(std::string_view text) const {
  size_t m = folded_.size();
  // The length test also keeps the unsigned subtraction below from wrapping.
  if (m == 0 || text.size() < m) return false;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t end = text.size() - m + 1;  // past the last place the pattern can start
  for (size_t at = 0; (at = FindEitherByte(bytes, at, end, first_, first_other_)) < end; ++at) {
    if (At(bytes, text.size(), at)) return true;
  }
  return false;
}

}  // namespace qfx
