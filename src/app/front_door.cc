#include "app/front_door.h"

#include <string_view>

#include "platform/nearest_words.h"

namespace qfx {

namespace {

// "--name=value" or "--name value"; `*i` moves past a value taken from the
// next word. nullopt when no value is there.
std::optional<std::string> LongValue(const std::vector<std::string>& arguments, size_t* i,
                                     std::string_view argument, std::string_view name) {
  if (argument.size() > name.size() && argument[name.size()] == '=')
    return std::string(argument.substr(name.size() + 1));
  if (*i + 1 >= arguments.size()) return std::nullopt;
  return arguments[++*i];
}

bool IsLong(std::string_view argument, std::string_view name) {
  return argument == name ||
         (argument.size() > name.size() && argument.substr(0, name.size()) == name &&
          argument[name.size()] == '=');
}

}  // namespace

bool IsGlobalOptionWord(std::string_view word) {
  return word == "-n" || word == "--dry-run" || word == "--version" || word == "--no-warnings" ||
         word == "--quiet" || word == "--all-formats" || word.substr(0, 2) == "-C" ||
         IsLong(word, "--board") || IsLong(word, "--console");
}

bool TakesNextWord(std::string_view word) {
  return word == "-C" || word == "--board" || word == "--console";
}

std::string ParseFrontDoor(const std::vector<std::string>& arguments, FrontDoor* door) {
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument.size() < 2 || argument[0] != '-') break;
    if (argument == "--") {
      ++i;
      break;
    }
    if (argument == "-h" || argument == "--help") {
      door->help = true;
    } else if (argument == "--version") {
      door->version = true;
    } else if (argument == "-n" || argument == "--dry-run") {
      door->dry_run = true;
    } else if (argument == "--no-warnings") {
      door->no_warnings = true;
    } else if (argument == "--quiet") {
      door->quiet = true;
    } else if (argument == "--all-formats") {
      door->all_formats = true;
    } else if (argument.substr(0, 2) == "-C") {
      if (argument.size() > 2) {
        door->board = std::string(argument.substr(2));
      } else if (i + 1 < arguments.size()) {
        door->board = arguments[++i];
      } else {
        return "option -C needs a directory";
      }
    } else if (IsLong(argument, "--board")) {
      std::optional<std::string> value = LongValue(arguments, &i, argument, "--board");
      if (!value) return "option --board needs a directory";
      door->board = *value;
    } else if (IsLong(argument, "--console")) {
      std::optional<std::string> value = LongValue(arguments, &i, argument, "--console");
      if (value == "utf8") {
        door->console_text = ConsoleText::kUtf8;
      } else if (value == "dos") {
        door->console_text = ConsoleText::kDos;
      } else {
        return "option --console takes utf8 or dos";
      }
    } else {
      std::string problem = "unknown option '" + std::string(argument) + "'";
      std::string name(argument.substr(0, argument.find('=')));
      return problem + DidYouMean(name, {"--help", "--version", "--dry-run", "--no-warnings",
                                         "--quiet", "--board", "--console", "--all-formats"});
    }
    if (door->board && door->board->empty()) return "option -C needs a directory";
  }
  door->command_line.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  return "";
}

}  // namespace qfx
