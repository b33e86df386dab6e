#ifndef QFX_STORE_NAME_WILDCARDS_H_
#define QFX_STORE_NAME_WILDCARDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace qfx {

// Why a NAME given on the command line, which may be a DOS wildcard
// ("*", "?"), is refused: a path separator, "..", a blank, a control
// character or another character DOS forbids; nullptr when none.
const char* RefusedWildcardReason(std::string_view name);

// The NAMEs a command was given, each a DOS wildcard matched against
// record names regardless of case, and which of them matched a record.
class NameWildcards {
 public:
  explicit NameWildcards(std::vector<std::string> names);

  // Whether any of the names matches; each that does is noted.
  bool Match(std::string_view record_name);
  // The names that matched no record, in the order given.
  std::vector<std::string> Unmatched() const;

 private:
  std::vector<std::string> names_;
  std::vector<bool> matched_;
};

}  // namespace qfx

#endif
