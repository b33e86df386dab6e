/*
 * Sorts the arguments after a command word into options and operands, and makes record names out
 * of the operands. ReadCommandWords walks the arguments once and ReadRecordNames works on its
 * result, so it comes second. Both report a wrong word through UsageError or UnknownOption and
 * carry on as if these never return.
 */
#include "commands/command_words.h"

#include "commands/usage_error.h"
#include "store/name_patterns.h"
#include "store/text.h"

namespace qfx {

CommandWords ReadCommandWords(Session& session, std::span<const LongOption> known) {
  const std::vector<std::string>& args = session.run.args;
  CommandWords words;
  bool options_end = false;
  auto unknown = [&](const std::string& word) {
    std::vector<std::string> names;
    for (const LongOption& option : known) names.push_back("--" + std::string(option.name));
    UnknownOption(session, word, names);
  };
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (options_end || word.size() < 2 || word[0] != '-') {
      if (!options_end && word.size() >= 2 && word[0] == '/')
        UsageError(session, "the slash option " + word + " is not " + args[0] + "'s");
      words.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    if (word[1] != '-') unknown(word);
    size_t equals = word.find('=');
    // For "--long=a.txt" the '=' is at 6, so 4 characters from position 2 give "long".
    std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const LongOption* option = nullptr;
    for (const LongOption& candidate : known) {
      if (candidate.name == name) option = &candidate;
    }
    // Nothing null may get past here, as `option` is dereferenced below.
    if (option == nullptr) unknown(word);
    CommandWords::Given given{name, ""};
    if (!option->takes_value) {
      if (equals != std::string::npos) UsageError(session, "--" + name + " takes no value");
    } else if (equals != std::string::npos) {
      given.value = word.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next word is the value whatever it begins with, which lets "--long -" name standard
      // input.
      given.value = args[++i];
    } else {
      UsageError(session, "--" + name + " needs a value");
    }
    // A repeated option is kept each time; the command decides which one counts.
    words.options.push_back(std::move(given));
  }
  return words;
}

std::vector<std::string> ReadRecordNames(Session& session, const CommandWords& words) {
  if (words.operands.size() < 2) UsageError(session, "give AREA and at least one NAME");
  std::vector<std::string> names;
  for (size_t i = 1; i < words.operands.size(); ++i) {
    const std::string& name = words.operands[i];
    if (const char* why = RefusedPatternReason(name)) UsageError(session, name + ": " + why);
    names.push_back(UpperCase(name));
  }
  return names;
}

}  // namespace qfx
