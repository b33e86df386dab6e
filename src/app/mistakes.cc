/*
 * Catches help requests and typing slips in the split command words before or beside the command's
 * own run. Most functions here only return a verdict or a text, which the caller prints; the
 * wrong-case check warns by itself and lets the run go on. RunQfx asks about help first, so a line
 * that also has a misplaced global option still gets help.
 */
#include "app/mistakes.h"

#include "app/front_door.h"
#include "platform/ascii.h"
#include "platform/nearest_words.h"

namespace qfx {

bool HelpAsked(const std::vector<std::string>& words) {
  bool flag = !words.empty() && words[0] == "flag";
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--help") return true;
    if (words[i] == "-h" && !(flag && i > 0)) return true;
  }
  return false;
}

std::string UnknownCommandText(std::string_view word) {
  std::vector<std::string> names;
  for (const CommandInfo& command : Commands()) names.emplace_back(command.name);
  // RunQfx answers help itself, so it is added by hand to be suggested too.
  names.emplace_back("help");
  return "unknown command word '" + std::string(word) + "'" + DidYouMean(word, names) +
         "; see qfx --help";
}

std::string MisplacedGlobalOption(const std::vector<std::string>& words) {
  for (size_t i = 1; i < words.size(); ++i) {
    if (!IsGlobalOptionWord(words[i])) continue;
    // The line with the option, and its value, moved before the command
    // word; a dry run by its short name.
    std::vector<std::string> moved = {words[i] == "--dry-run" ? "-n" : words[i]};
    size_t end = i + 1;
    // An option that ends the line has no value to take along. For list -C DIR x, i is 1 and end
    // becomes 3, giving qfx -C DIR list x.
    if (TakesNextWord(words[i]) && end < words.size()) moved.push_back(words[end++]);
    std::string line = "qfx";
    for (const std::string& word : moved) line += " " + word;
    for (size_t j = 0; j < words.size(); ++j) {
      if (j < i || j >= end) line += " " + words[j];
    }
    return words[i] + " is a global option: it goes before the command word, as in: " + line;
  }
  return "";
}

void WarnWrongCaseOptions(const std::vector<std::string>& words, const CommandInfo& command,
                          Diagnostics& diagnostics) {
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.size() < 2 || word[0] != '/' || !IsAsciiLetter(word[1])) continue;
    char letter = word[1];
    if (TakesSlashOption(command, letter)) continue;
    // Flipping this bit swaps case only for ASCII letters, hence the check above: F (0x46) becomes
    // f (0x66).
    char other = static_cast<char>(letter ^ 0x20);  // the letter in the other case
    if (!TakesSlashOption(command, other)) continue;
    std::string given = word.substr(0, 2);
    std::string meant = {'/', other};
    diagnostics.Warning(word + " is passed over: " + std::string(command.name) + " takes no " +
                        given + " (did you mean " + meant + "?)");
  }
}

}  // namespace qfx
