/*
 * Ties each command word to the function that runs it and to the facts that the help and the
 * dispatch need. A word is looked up from the top of the table and yields a pointer to its row.
 * The table is constexpr with static storage, so the spans and pointers handed out stay valid for
 * the whole run and need no setup. Values left off the end of a row take the defaults of
 * CommandInfo: the list row stops after its slash options, so whole_words and rewrites_board are
 * false. A row that sets either must spell out slash_options first, if only as "".
 */
#include "app/command_table.h"

#include "commands/add.h"
#include "commands/areas.h"
#include "commands/check.h"
#include "commands/describe.h"
#include "commands/export.h"
#include "commands/find.h"
#include "commands/flag.h"
#include "commands/init.h"
#include "commands/list.h"
#include "commands/move.h"
#include "commands/pack.h"
#include "commands/purge.h"
#include "commands/refresh.h"
#include "commands/remove.h"
#include "commands/rename.h"
#include "commands/scan.h"
#include "commands/sort.h"
#include "commands/toss.h"

namespace qfx {

namespace {

// clang-format off
constexpr CommandInfo kCommands[] = {
    // name      arguments                       summary
    {"add",     "[option ...] [area ...]",      "import each area's FILES.BBS (areas of QFX-ADD.CFG when none named)",
     AddCommand, true, true, "#adFnpqU"},
    {"list",    "[option ...] [area ...]",      "list the records of the areas (of QFX-LIST.CFG when none named)",
     ListCommand, true, false, "fu"},
    {"refresh", "[option ...] area ...",        "bring the records of the areas up to date with the disk",
     RefreshCommand, true, true, "#adFHnpqv"},
    {"flag",    "[+X|-X|option ...] area ...",  "set (+X) and clear (-X) flags F V H R O P on every record",
     FlagCommand, true, true, "q"},
    {"scan",    "[option ...] [--skip-dupes] [area ...]",
                                                "give the files on disk without a record one (every area when none named)",
     ScanCommand, true, true, "#adFnpqU"},
    {"toss",    "[--inbound=DIR] [--config=FILE] [area ...]",
                                                "toss the files a file echo delivered (TIC files) into their areas",
     TossCommand, false, true},
    {"areas",   "[--names] [area ...]",         "show the area catalogue and where each area is on Linux",
     AreasCommand, false, false},
    {"check",   "[--dupes] [--hash] [area ...]", "report what is wrong with the areas (every area when none named)",
     CheckCommand, false, false},
    {"pack",    "[--drop-broken]",              "rewrite VERBOSE.DAT to hold only the texts records point to",
     PackCommand, false, true, "", false, true},
    {"export",  "--format=json|html|text [option ...] [area ...]",
                                                "the file lists as JSON, a site or a text list: --output --since --title",
     ExportCommand, false, false},
    {"find",    "[--format=text|json] [--area=area ...] pattern ...",
                                                "show the records every pattern finds, as a name wildcard or a word",
     FindCommand, false, false},
    {"init",    "area ...",                     "give areas without one an empty directory file (and file directory)",
     InitCommand, false, true},
    {"describe", "area name [--short=text] [--long=file|-] [--edit]",
                                                "set a record's description and long description",
     DescribeCommand, false, true, "", true},
    {"remove",  "area name ... [--delete-file]", "take the records of those names out of an area, and their files",
     RemoveCommand, false, true, "", false, true},
    {"purge",   "[--offline|--older-than=days|--unvalidated ...] [area ...]",
                                                "take out the records matching every condition given",
     PurgeCommand, false, true, "", false, true},
    {"sort",    "[--by=name|date|added|size] [--reverse] area ...",
                                                "put the records of the areas in that order, name by default",
     SortCommand, false, true, "", false, true},
    {"move",    "area name ... --to=area [--replace]",
                                                "move records and their files to another area",
     MoveCommand, false, true, "", false, true},
    {"rename",  "area old new",                 "give a record and its file another name",
     RenameCommand, false, true, "", false, true},
};
// clang-format on

}  // namespace

// The span views the table itself and copies nothing. Its order is the order of the rows above,
// which the general help keeps when it lists the commands.
std::span<const CommandInfo> Commands() { return kCommands; }

// A linear search, exact in case and length: "list" finds its row, while "LIST" and "lis" reach
// the end and give nullptr. The pointer is to the static table, so the caller must not free it and
// may keep it.
const CommandInfo* FindCommand(std::string_view word) {
  for (const CommandInfo& command : kCommands) {
    if (command.name == word) return &command;
  }
  return nullptr;
}

// Case matters, because the same letter can mean two things: list has "fu", so 'f' is found and
// 'F' is not, while add has "#adFnpqU" and answers the other way round. A command with an empty
// string takes none.
bool TakesSlashOption(const CommandInfo& command, char letter) {
  return command.slash_options.find(letter) != std::string_view::npos;
}

}  // namespace qfx
