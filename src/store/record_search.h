#ifndef QFX_STORE_RECORD_SEARCH_H_
#define QFX_STORE_RECORD_SEARCH_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_entry.h"

namespace qfx {

// Whether a record's name matches a DOS wildcard, regardless of case: "?"
// is any one character, "*" any run of them, dots included. A pattern
// that ends in ".*" matches a name without a dot as well ("README.*"
// matches README), so "*.*" matches every name. A plain name matches
// itself alone.
bool MatchesDosWildcard(std::string_view pattern, std::string_view name);

// One pattern of a search, in the board's characters (CP437).
class SearchPattern {
 public:
  explicit SearchPattern(std::string_view cp437);

  bool MatchesName(std::string_view name) const { return MatchesDosWildcard(pattern_, name); }
  // Whether the text holds the pattern as a word, regardless of case (in
  // CP437): where the pattern begins with a letter or a digit, the text has
  // none right before it; where it ends with one, none right after it.
  bool InText(std::string_view text) const;

 private:
  // Whether the pattern is at `at` of the text, folded, with a word's
  // bounds where it needs them.
  bool At(const unsigned char* text, size_t size, size_t at) const;

  std::string pattern_;
  std::string folded_;
  bool word_start_ = false;
  bool word_end_ = false;
  // The bytes that fold to the pattern's first: one, or a letter's two cases.
  unsigned char first_ = 0;
  unsigned char first_other_ = 0;
  // Cp437Fold and IsCp437WordByte, held here for the search's inner loop.
  std::array<unsigned char, 256> fold_{};
  std::array<bool, 256> word_{};
};

// The records every pattern of a search finds: each pattern matches the
// name as a wildcard, or is a word of the description or of the long
// description, which is read only for a pattern the others left unmatched.
class RecordSearch {
 public:
  explicit RecordSearch(std::vector<SearchPattern> patterns)
      : patterns_(std::move(patterns)), open_(patterns_.size()) {}

  // `long_text` gives the record's long description as the verbose store
  // reads it (ReadVerboseText).
  template <typename LongText>
  bool Matches(const EntryView& entry, LongText&& long_text) {
    size_t left = 0;
    for (size_t i = 0; i < patterns_.size(); ++i) {
      const SearchPattern& pattern = patterns_[i];
      bool found = pattern.MatchesName(entry.name) || pattern.InText(entry.description);
      open_[i] = !found;
      left += found ? 0 : 1;
    }
    if (left == 0) return true;
    if (entry.verbose_length == 0 || entry.verbose_offset == -1) return false;
    std::string_view text = long_text();
    for (size_t i = 0; i < patterns_.size(); ++i) {
      if (open_[i] && !patterns_[i].InText(text)) return false;
    }
    return true;
  }

 private:
  std::vector<SearchPattern> patterns_;
  std::vector<uint8_t> open_;  // the patterns the record's name and description left unmatched
};

}  // namespace qfx

#endif
