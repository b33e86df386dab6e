/*
 * Turns the names on the command line into patterns and has RemoveRecords take out the records
 * they match, then gathers what went wrong into one exit status.
 */
#include "commands/remove.h"

#include <optional>

#include "commands/area.h"
#include "commands/command_words.h"
#include "commands/record_removal.h"
#include "commands/usage_error.h"
#include "platform/run_error.h"
#include "store/name_patterns.h"
#include "store/text.h"

namespace qfx {

namespace {

constexpr LongOption kRemoveOptions[] = {{"delete-file", false}};

}  // namespace

void RemoveCommand(Session& session) {
  CommandWords words = ReadCommandWords(session, kRemoveOptions);
  // kRemoveOptions lists nothing but --delete-file, so one option given is enough to mean it.
  bool delete_files = !words.options.empty();
  std::vector<std::string> names = ReadRecordNames(session, words);
  std::optional<Area> area = FindNamedArea(session, words.operands[0], UnknownArea::kPassOver);
  if (!area) throw RunExit(1);

  NamePatterns patterns(names);
  RemovalResult result =
      RemoveRecords(session, *area, "removed", delete_files,
                    [&patterns](const EntryView& entry) { return patterns.Matches(entry.name); });
  int status = 0;
  if (!result.had_dir_file) {
    session.run.diagnostics.Warning("area " + area->name + " has no directory file " +
                                    area->dir_file_path);
    status = 1;
  }
  // Asked only after RemoveRecords, whose calls to Matches settle which names found a record.
  // Without a directory file the warning above stands for them all.
  for (const std::string& name : patterns.Unmatched()) {
    if (result.had_dir_file)
      session.run.diagnostics.Warning("no record " + name + " in area " + area->name);
    status = 1;
  }
  if (result.delete_failed) status = 1;
  if (status != 0) throw RunExit(status);
}

}  // namespace qfx
