/*
 * Looks plain names up in a hash table and tries only the wildcards one by one, marking each
 * pattern that matches, so Unmatched is meaningful once every record has been through Matches.
 */
#include "store/name_patterns.h"

#include "platform/ascii.h"
#include "store/area_files.h"
#include "store/record_search.h"

namespace qfx {

const char* RefusedPatternReason(std::string_view pattern) {
  std::string plain(pattern);
  for (char& c : plain) {
    // "F?O*" is checked as "FAOA", so a wildcard itself is never the reason for refusal.
    if (c == '*' || c == '?') c = 'A';
  }
  return RefusedNameReason(plain);
}

NamePatterns::NamePatterns(std::vector<std::string> patterns)
    : patterns_(std::move(patterns)), matched_(patterns_.size(), false) {
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (patterns_[i].find_first_of("*?") == std::string::npos) {
      plain_.emplace(UpperCaseAscii(patterns_[i]), i);
    } else {
      wildcards_.push_back(i);
    }
  }
}

bool NamePatterns::Matches(std::string_view name) {
  bool any = false;
  if (!plain_.empty()) {
    auto [from, to] = plain_.equal_range(UpperCaseAscii(name));
    // A name given twice has two entries under one key; both are marked, so neither is left for
    // Unmatched.
    for (auto it = from; it != to; ++it) matched_[it->second] = true;
    any = from != to;
  }
  for (size_t i : wildcards_) {
    if (MatchesDosWildcard(patterns_[i], name)) {
      matched_[i] = true;
      any = true;
    }
  }
  return any;
}

std::vector<std::string> NamePatterns::Unmatched() const {
  std::vector<std::string> left;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    if (!matched_[i]) left.push_back(patterns_[i]);
  }
  return left;
}

}  // namespace qfx
