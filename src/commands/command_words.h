#ifndef QFX_COMMANDS_COMMAND_WORDS_H_
#define QFX_COMMANDS_COMMAND_WORDS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/session.h"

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

// Reads the words after the command word: "--" ends the options, and a
// word not starting with "-" (or a lone "-") is an operand. An option the
// command does not know, a slash option or a missing value ends the run
// with 64 (UsageError).
CommandWords ReadCommandWords(Session& session, std::span<const LongOption> known);

// The NAMEs of "AREA NAME...": the operands after the first, upper-cased,
// each a DOS wildcard. Fewer than two operands, or a NAME with a path
// separator, ".." or another character DOS forbids, ends the run with 64.
std::vector<std::string> ReadRecordNames(Session& session, const CommandWords& words);

}  // namespace qfx

#endif
