#ifndef QFX_PLATFORM_NEAREST_WORDS_H_
#define QFX_PLATFORM_NEAREST_WORDS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qfx {

// How many edits turn one word into the other: a character put in, taken
// out or changed, or two neighbours swapped. ASCII case counts for nothing.
size_t EditDistance(std::string_view a, std::string_view b);

// The candidates close enough to `word` to be what was meant (one edit for
// a word of up to four characters, two up to eight, three beyond; or it
// begins them, three characters or more), the nearest alone, in their
// given order among equals, at most `most`.
std::vector<std::string> NearestWords(std::string_view word,
                                      const std::vector<std::string>& candidates, size_t most = 3);

// "'a'", "'a' or 'b'", "'a', 'b' or 'c'": words for a line to people.
std::string QuotedChoices(const std::vector<std::string>& words);

// " (did you mean 'a'?)" with the nearest candidates, or "" when none is
// close: the end of a line that names a word not understood.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace qfx

#endif
