#ifndef QFX_COMMANDS_COMMAND_WORDS_H_
#define QFX_COMMANDS_COMMAND_WORDS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diagnostics.h"

namespace qfx {

// A long option a command knows: "--name" alone, or with a value as
// "--name=VALUE" or "--name VALUE".
struct LongOption {
  std::string_view name;  // without the dashes
  bool takes_value = false;
};

// The words after a command word, GNU style.
struct CommandWords {
  struct Given {
    std::string name;
    std::string value;
  };
  std::vector<Given> options;  // in the order given
  std::vector<std::string> operands;
};

// Reads the words after args[0], the command word: "--" ends the options,
// and a word not starting with "-" (or a lone "-") is an operand. An
// option the command does not know, a slash option or a missing value
// ends the run with 64 (UsageError).
CommandWords ReadCommandWords(const std::vector<std::string>& args,
                              std::span<const LongOption> known, Diagnostics& diagnostics);

// A command line that cannot be used: said on standard error as
// "COMMAND: TEXT; see qfx COMMAND --help", and the run ends with 64.
[[noreturn]] void UsageError(Diagnostics& diagnostics, std::string_view command,
                             const std::string& text);

}  // namespace qfx

#endif
