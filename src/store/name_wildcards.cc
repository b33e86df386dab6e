/*
 * Tries each name a command was given against a record name and marks those that match; Unmatched
 * then lists the rest, so it is asked after the last Match.
 */
#include "store/name_wildcards.h"

#include "store/area_files.h"
#include "store/record_search.h"

namespace qfx {

const char* RefusedWildcardReason(std::string_view name) {
  // The wildcard characters stand for name characters; the rest is
  // checked as a plain name.
  std::string plain(name);
  for (char& c : plain) {
    if (c == '*' || c == '?') c = 'X';
  }
  return RefusedNameReason(plain);
}

// names_ is declared before matched_, so it is already filled when its size is taken.
NameWildcards::NameWildcards(std::vector<std::string> names)
    : names_(std::move(names)), matched_(names_.size(), false) {}

bool NameWildcards::Match(std::string_view record_name) {
  bool any = false;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!MatchesDosWildcard(names_[i], record_name)) continue;
    matched_[i] = true;
    // No early return: with "A*" and "AB*", record "ABC" must mark both.
    any = true;
  }
  return any;
}

std::vector<std::string> NameWildcards::Unmatched() const {
  std::vector<std::string> left;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!matched_[i]) left.push_back(names_[i]);
  }
  return left;
}

}  // namespace qfx
