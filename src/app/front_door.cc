/*
 * Parses the global options that come before the command word into a FrontDoor. One index walks
 * the arguments; options that take a value may move it one word further, and what is left when it
 * stops becomes the command line. When an option is repeated, the later value replaces the
 * earlier. The first problem ends the parse with a message, and the FrontDoor then keeps what was
 * read up to there.
 */
#include "app/front_door.h"

#include <string_view>

#include "platform/nearest_words.h"

namespace qfx {

namespace {

// "--name=value" or "--name value"; `*i` moves past a value taken from the
// next word. nullopt when no value is there.
std::optional<std::string> LongValue(const std::vector<std::string>& arguments, size_t* i,
                                     std::string_view argument, std::string_view name) {
  // The caller has checked with IsLong, so what follows the name is "=" or nothing. "--board="
  // gives an empty string here, not nullopt.
  if (argument.size() > name.size() && argument[name.size()] == '=')
    return std::string(argument.substr(name.size() + 1));
  // The next word is taken whatever it looks like, even when it begins with "-".
  if (*i + 1 >= arguments.size()) return std::nullopt;
  return arguments[++*i];
}

// The words of a command given as one option, split at blanks.
std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  // Runs of blanks count as one, and quotes have no meaning: "scan -v" gives scan and -v, and a
  // text of blanks alone gives no words.
  while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
    size_t end = text.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// A whole number of seconds from 1 to a day.
std::optional<int> Seconds(std::string_view text) {
  // Five digits are enough for 86400 and keep value at 99999 or less, so the int cannot overflow.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 86400) return std::nullopt;
  return value;
}

// The "=" must follow the name directly, so --boards is not taken for --board.
bool IsLong(std::string_view argument, std::string_view name) {
  return argument == name ||
         (argument.size() > name.size() && argument.substr(0, name.size()) == name &&
          argument[name.size()] == '=');
}

}  // namespace

// A word that merely starts with -C counts, since the directory may be attached, as in -C/srv/bbs.
bool IsGlobalOptionWord(std::string_view word) {
  return word == "-n" || word == "--dry-run" || word == "--version" || word == "--no-warnings" ||
         word == "--quiet" || word == "--all-formats" || word.substr(0, 2) == "-C" ||
         IsLong(word, "--board") || IsLong(word, "--console");
}

// Forms with an attached value, such as --board=DIR, do not match, because they leave the next
// word alone.
bool TakesNextWord(std::string_view word) {
  return word == "-C" || word == "--board" || word == "--console";
}

std::string ParseFrontDoor(const std::vector<std::string>& arguments, FrontDoor* door) {
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // An empty word ends the options as well; the length check also keeps argument[0] within the
    // word.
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
    } else if (argument == "--skip-dupes" || argument == "--skip-dupes=names") {
      door->upload_checks.skip_dupes = DupeCheck::kNames;
    } else if (argument == "--skip-dupes=content") {
      door->upload_checks.skip_dupes = DupeCheck::kContent;
    } else if (IsLong(argument, "--skip-dupes")) {
      // The bare option and its two valid values were matched above, so what arrives here is an
      // "=" with some other value.
      return "option --skip-dupes takes names or content";
    } else if (argument == "--test-archives") {
      door->upload_checks.test_archives = true;
    } else if (IsLong(argument, "--check-command")) {
      std::optional<std::string> value = LongValue(arguments, &i, argument, "--check-command");
      // A missing value becomes an empty text and so no words, which gives one message for both
      // cases.
      std::vector<std::string> words = SplitAtBlanks(value.value_or(""));
      if (words.empty()) return "option --check-command needs a command";
      door->upload_checks.check_command = std::move(words);
    } else if (IsLong(argument, "--check-timeout")) {
      std::optional<std::string> value = LongValue(arguments, &i, argument, "--check-timeout");
      std::optional<int> seconds = Seconds(value.value_or(""));
      if (!seconds) return "option --check-timeout takes seconds, from 1 to 86400";
      door->upload_checks.check_seconds = *seconds;
    } else if (IsLong(argument, "--quarantine")) {
      std::optional<std::string> value = LongValue(arguments, &i, argument, "--quarantine");
      if (!value || value->empty()) return "option --quarantine needs a directory";
      door->upload_checks.quarantine = *value;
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
      // An absent value equals neither word and falls through to the message.
      if (value == "utf8") {
        door->console_text = ConsoleText::kUtf8;
      } else if (value == "dos") {
        door->console_text = ConsoleText::kDos;
      } else {
        return "option --console takes utf8 or dos";
      }
    } else {
      std::string problem = "unknown option '" + std::string(argument) + "'";
      // Cuts the value off before looking for a near match: "--consle=dos" is compared as
      // "--consle".
      std::string name(argument.substr(0, argument.find('=')));
      return problem + DidYouMean(name, {"--help", "--version", "--dry-run", "--no-warnings",
                                         "--quiet", "--board", "--console", "--all-formats"});
    }
    // Catches an empty directory from each of the spellings above, such as "--board=" or -C
    // followed by an empty word.
    if (door->board && door->board->empty()) return "option -C needs a directory";
  }
  // When the options use up all the words, i equals the size and the command line is empty.
  door->command_line.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  return "";
}

}  // namespace qfx
