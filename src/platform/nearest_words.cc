#include "platform/nearest_words.h"

#include <algorithm>

#include "platform/ascii.h"

namespace qfx {

size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows of the table: two back for a swap, one back, this one.
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      bool same = AsciiUpper(a[i - 1]) == AsciiUpper(b[j - 1]);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && AsciiUpper(a[i - 1]) == AsciiUpper(b[j - 2]) &&
          AsciiUpper(a[i - 2]) == AsciiUpper(b[j - 1])) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

namespace {

size_t EditsAllowed(size_t length) {
  if (length <= 2) return 0;
  if (length <= 4) return 1;
  if (length <= 8) return 2;
  return 3;
}

}  // namespace

std::vector<std::string> NearestWords(std::string_view word,
                                      const std::vector<std::string>& candidates, size_t most) {
  std::vector<std::pair<size_t, const std::string*>> close;
  // Three characters or more that begin a candidate (after an option's
  // dashes) are as near as one edit: --out for --output.
  size_t dashes = std::min(word.find_first_not_of('-'), word.size());
  bool prefix_long_enough = word.size() - dashes >= 3;
  for (const std::string& candidate : candidates) {
    size_t distance = EditDistance(word, candidate);
    if (prefix_long_enough && distance > 1 && candidate.size() > word.size() &&
        EqualsIgnoringAsciiCase(std::string_view(candidate).substr(0, word.size()), word)) {
      distance = 1;
    }
    // Equal but for case is what was meant; a word of one or two letters
    // is too short to say more.
    if (distance > 0 && distance > EditsAllowed(std::max(word.size(), candidate.size()))) continue;
    bool seen = std::any_of(close.begin(), close.end(),
                            [&](const auto& c) { return *c.second == candidate; });
    if (!seen) close.emplace_back(distance, &candidate);
  }
  std::stable_sort(close.begin(), close.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> nearest;
  for (const auto& [distance, candidate] : close) {
    // Only the nearest: one at a greater distance is a worse guess.
    if (nearest.size() == most || distance > close.front().first) break;
    nearest.push_back(*candidate);
  }
  return nearest;
}

std::string QuotedChoices(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += '\'';
    text += words[i];
    text += '\'';
  }
  return text;
}

std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  std::vector<std::string> nearest = NearestWords(word, candidates);
  if (nearest.empty()) return "";
  return " (did you mean " + QuotedChoices(nearest) + "?)";
}

}  // namespace qfx
