/*
 * Walks each argument byte by byte, gathering a word and storing it at a separator or at the
 * argument's end, so words keep their order and never span two arguments.
 */
#include "platform/command_line.h"

namespace qfx {

std::vector<std::string> SplitArguments(const std::vector<std::string>& raw) {
  std::vector<std::string> words;
  for (const std::string& argument : raw) {
    if (argument.rfind("--", 0) == 0 && argument.find('=') != std::string::npos) {
      words.push_back(argument);
      continue;
    }
    std::string word;
    for (char c : argument) {
      unsigned char code = static_cast<unsigned char>(c);
      if (code >= 1 && code <= 32) {
        if (!word.empty()) words.push_back(std::move(word));
        // A moved-from string holds an unspecified value, so it is emptied before reuse.
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

}  // namespace qfx
