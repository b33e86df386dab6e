#ifndef QFX_STORE_NAME_PATTERNS_H_
#define QFX_STORE_NAME_PATTERNS_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qfx {

// Why a NAME given on the command line for records is refused, as
// RefusedNameReason says, but with "*" and "?" allowed as wildcards;
// nullptr when none.
const char* RefusedPatternReason(std::string_view pattern);

// The NAMEs of a command that takes several, each a DOS wildcard matched
// against record names regardless of case, each told apart once it has
// matched a record.
class NamePatterns {
 public:
  explicit NamePatterns(std::vector<std::string> patterns);

  // Whether any pattern matches the name; every one that does is noted.
  bool Matches(std::string_view name);
  // The patterns no record matched, in the order given.
  std::vector<std::string> Unmatched() const;

 private:
  std::vector<std::string> patterns_;
  std::vector<bool> matched_;
  // The plain names among them, upper-cased, by where they were given: a
  // command given many names finds each record's at once.
  std::unordered_multimap<std::string, size_t> plain_;
  std::vector<size_t> wildcards_;
};

}  // namespace qfx

#endif
