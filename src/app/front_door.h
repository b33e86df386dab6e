#ifndef QFX_APP_FRONT_DOOR_H_
#define QFX_APP_FRONT_DOOR_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/upload_checks.h"
#include "platform/console.h"

namespace qfx {

// The global options, GNU style, given before the command word. After the
// command word every argument is the command's, exactly as on DOS.
struct FrontDoor {
  bool help = false;
  bool version = false;
  bool dry_run = false;
  bool no_warnings = false;
  bool quiet = false;                // --quiet: no banner, no progress lines
  bool all_formats = false;          // add and refresh tell archives by content, as scan does
  std::optional<std::string> board;  // -C DIR, --board=DIR
  std::optional<ConsoleText> console_text;  // --console=utf8|dos; else the terminal decides
  UploadChecks upload_checks;               // what add and scan ask of an upload first
  // The command word and what follows it, not yet split at blanks.
  std::vector<std::string> command_line;
};

// Reads the global options off the front of `arguments`: they end at the
// first word that does not begin with "-" (a lone "-" included), or after
// "--". Returns an empty string, or why the line cannot be read.
std::string ParseFrontDoor(const std::vector<std::string>& arguments, FrontDoor* door);

// Whether `word` is a global option other than -h and --help, which mean
// help anywhere: one of these after the command word is misplaced.
bool IsGlobalOptionWord(std::string_view word);

// Whether the global option `word` takes the next word as its value when
// it has none of its own (-C DIR, --board DIR, --console dos).
bool TakesNextWord(std::string_view word);

}  // namespace qfx

#endif
