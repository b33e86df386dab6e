#include "commands/command_words.h"

#include "platform/run_error.h"

namespace qfx {

void UsageError(Diagnostics& diagnostics, std::string_view command, const std::string& text) {
  std::string line(command);
  line += ": " + text + "; see qfx " + std::string(command) + " --help";
  diagnostics.Error(line);
  throw RunExit(kUsageStatus);
}

CommandWords ReadCommandWords(const std::vector<std::string>& args,
                              std::span<const LongOption> known, Diagnostics& diagnostics) {
  std::string_view command = args.empty() ? std::string_view() : std::string_view(args[0]);
  CommandWords words;
  bool options_end = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (options_end || word.size() < 2 || word[0] != '-') {
      if (!options_end && word.size() >= 2 && word[0] == '/')
        UsageError(diagnostics, command,
                   "the slash option " + word + " is not " + std::string(command) + "'s");
      words.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    if (word[1] != '-') UsageError(diagnostics, command, "unknown option " + word);
    size_t equals = word.find('=');
    std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const LongOption* option = nullptr;
    for (const LongOption& candidate : known) {
      if (candidate.name == name) option = &candidate;
    }
    if (option == nullptr) UsageError(diagnostics, command, "unknown option --" + name);
    CommandWords::Given given{name, ""};
    if (!option->takes_value) {
      if (equals != std::string::npos)
        UsageError(diagnostics, command, "--" + name + " takes no value");
    } else if (equals != std::string::npos) {
      given.value = word.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      given.value = args[++i];
    } else {
      UsageError(diagnostics, command, "--" + name + " needs a value");
    }
    words.options.push_back(std::move(given));
  }
  return words;
}

}  // namespace qfx
