#ifndef QFX_APP_COMMAND_TABLE_H_
#define QFX_APP_COMMAND_TABLE_H_

#include <span>
#include <string_view>

#include "commands/session.h"

namespace qfx {

// One command word. A new command is one line in the table of
// command_table.cc; the help text and the dispatch both read it.
struct CommandInfo {
  std::string_view name;
  std::string_view arguments;  // for the help text, e.g. "[option ...] area ..."
  std::string_view summary;    // one line for the help text
  void (*run)(Session& session);
  // A command of the board's own tool: the banner comes first and QF.DAT
  // is opened for reading and writing, as always. The others print no
  // banner and open what they only read for reading.
  bool dos = true;
  // Changes files, so a dry run means something to it; it also finishes
  // what an interrupted run left in a journal before it starts.
  bool changes_files = false;
  // The slash options it takes, by their second character ("#adFnpqU").
  std::string_view slash_options = "";
  // Takes the words after it as given, not split again at blanks as the
  // DOS command tail was (a description holds blanks).
  bool whole_words = false;
  // Rewrites or moves records or texts across the board's files: it holds
  // the board lock exclusive, where every other run holds it shared.
  bool rewrites_board = false;
};

std::span<const CommandInfo> Commands();
// The command of a word, compared exactly; nullptr for none.
const CommandInfo* FindCommand(std::string_view word);
// Whether the command takes the slash option "/" + letter.
bool TakesSlashOption(const CommandInfo& command, char letter);

}  // namespace qfx

#endif
