#ifndef QFX_COMMANDS_TIC_CONFIG_H_
#define QFX_COMMANDS_TIC_CONFIG_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qfx {

// An AREA line of QFX-TIC.CFG: AREA TAG AREA [/A] [/F] [/U] [/R] [NUMBER NAME...]
struct TicAreaLine {
  std::string tag;        // the echo's tag, as written
  std::string area_name;  // upper case, at most 8 characters
  bool announce = false;
  bool free = false;
  bool unvalidated = false;
  bool replace = false;  // /R: a file of the same name may be replaced
  std::optional<int32_t> user_number;
  std::string user_name;  // at most 35 characters
};

// QFX-TIC.CFG: where the mailer leaves what it receives, what toss does
// with it, and which echo goes to which area.
struct TossConfig {
  static constexpr int kDefaultHoldHours = 48;
  static constexpr int kMostHoldHours = 24 * 366;

  std::string inbound;  // as written: a Linux path, or a DOS one
  std::string bad;      // empty: <inbound>/bad
  int hold_hours = kDefaultHoldHours;
  struct Password {
    std::string address;
    std::string password;
  };
  std::vector<Password> passwords;
  std::vector<TicAreaLine> areas;

  // The line of a tag, compared regardless of case; nullptr for none.
  const TicAreaLine* AreaOf(std::string_view tag) const;
  // The password set for an address, compared regardless of case.
  const std::string* PasswordOf(std::string_view address) const;
};

// Takes one line of the file into `config`: INBOUND, BAD, HOLD, PASSWORD
// or AREA, in any case, fields apart by blanks; an empty line or one
// starting with ";" holds nothing. Returns why a line was passed over, or
// an empty string.
std::string ReadTossConfigLine(std::string_view line, TossConfig* config);

}  // namespace qfx

#endif
