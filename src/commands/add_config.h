#ifndef QFX_COMMANDS_ADD_CONFIG_H_
#define QFX_COMMANDS_ADD_CONFIG_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace qfx {

// One accepted line of QFX-ADD.CFG: AREA [/A] [/F] [/U] NUMBER NAME...
struct AddConfigLine {
  std::string area_name;  // upper case, at most 8 characters
  bool announce = false;
  bool free = false;
  bool unvalidated = false;
  int32_t user_number = 0;
  std::string user_name;  // at most 35 characters
};

// Reads one line; returns 0 and fills `parsed` for an accepted line, -1 for
// a rejected one (empty, or a user number that is missing, does not
// convert or is not followed by a space).
int ParseAddConfigLine(std::string_view line, AddConfigLine* parsed);

}  // namespace qfx

#endif
