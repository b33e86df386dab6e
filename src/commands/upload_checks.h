#ifndef QFX_COMMANDS_UPLOAD_CHECKS_H_
#define QFX_COMMANDS_UPLOAD_CHECKS_H_

#include <optional>
#include <string>
#include <vector>

namespace qfx {

// Which uploads another area already has are left out.
enum class DupeCheck {
  kNone,
  kNames,    // a record of the same name in another area
  kContent,  // that, or a file of the same content in any area
};

// What an upload must pass before it becomes a record (add, scan), set by
// global long options.
struct UploadChecks {
  DupeCheck skip_dupes = DupeCheck::kNone;
  // --check-command: the program and its arguments, split at blanks; the
  // upload's path is added last. Empty: none.
  std::vector<std::string> check_command;
  int check_seconds = 60;  // --check-timeout: the command's wall-clock limit
  // --quarantine: the Linux directory a rejected upload is moved to.
  std::optional<std::string> quarantine;
  bool test_archives = false;  // --test-archives: an archive must pass its own test
};

}  // namespace qfx

#endif
