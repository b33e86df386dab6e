/*
 * Takes the records that meet the given conditions out of the named areas, or out of the whole
 * catalogue. PurgeCommand checks the options first, then collects the areas, then calls
 * RemoveRecords for each with a predicate built from the conditions. Unknown names, missing
 * directory files of named areas and failed deletions do not stop the other areas; they are
 * gathered in one status, thrown after the last area.
 */
#include "commands/purge.h"

#include <optional>
#include <set>

#include "commands/area.h"
#include "commands/command_words.h"
#include "commands/record_removal.h"
#include "commands/usage_error.h"
#include "platform/file_search.h"
#include "platform/run_error.h"
#include "store/day_number.h"
#include "store/number.h"

namespace qfx {

namespace {

constexpr LongOption kPurgeOptions[] = {
    {"offline", false}, {"older-than", true}, {"unvalidated", false}, {"delete-files", false}};

struct PurgeConditions {
  bool offline = false;
  // No value means the condition was not given; 0 is a real limit, which takes records added
  // before today.
  std::optional<int32_t> older_than;  // days
  bool unvalidated = false;
  bool delete_files = false;
};

}  // namespace

void PurgeCommand(Session& session) {
  CommandWords words = ReadCommandWords(session, kPurgeOptions);
  PurgeConditions when;
  for (const CommandWords::Given& given : words.options) {
    if (given.name == "offline") {
      when.offline = true;
    } else if (given.name == "unvalidated") {
      when.unvalidated = true;
    } else if (given.name == "delete-files") {
      when.delete_files = true;
    } else {
      std::optional<int32_t> days = ParseNumber(given.value);
      // Only plain digits pass, so a signed form such as "+5" is refused whatever ParseNumber
      // makes of it.
      bool digits =
          !given.value.empty() && given.value.find_first_not_of("0123456789") == std::string::npos;
      if (!digits || !days || *days < 0)
        UsageError(session, "--older-than takes a number of days, not \"" + given.value + "\"");
      when.older_than = *days;
    }
  }
  // Without this check the predicate below would have nothing to reject a record by, and would
  // empty the areas.
  if (!when.offline && !when.older_than && !when.unvalidated)
    UsageError(session, "give at least one of --offline, --older-than=DAYS, --unvalidated");

  std::vector<Area> areas;
  bool unknown = false;
  if (words.operands.empty()) {
    ForEachCatalogueArea(session.board, [&areas](const Area& area) { areas.push_back(area); });
  } else {
    std::set<int32_t> seen;
    for (const std::string& word : words.operands) {
      std::optional<Area> area = FindNamedArea(session, word, UnknownArea::kPassOver);
      if (!area) {
        unknown = true;
      } else if (seen.insert(area->number).second) {
        areas.push_back(std::move(*area));
      }
    }
  }
  CivilDate today = session.run.clock.Today();
  DayNumber today_day = DayFromDate(today.month, today.day, today.year);
  int status = unknown ? 1 : 0;
  for (const Area& area : areas) {
    DataFileSearch search(session.board.disk, area.full_path);
    RemovalResult result =
        RemoveRecords(session, area, "purged", when.delete_files, [&](const EntryView& entry) {
          // Each condition given can only reject, so a record goes when it passes them all. The
          // file search comes last and runs only for records flagged Offline.
          if (when.unvalidated && entry.flags.Has(Flag::kValidated)) return false;
          // The age must exceed the limit: with --older-than=30 and today as day 130, a record of
          // day 100 stays, since 30 > 30 is false, and one of day 99 goes. Widening to 64 bits
          // keeps the subtraction from overflowing.
          if (when.older_than &&
              !(int64_t{today_day} - int64_t{entry.added_day} > int64_t{*when.older_than}))
            return false;
          // Offline as flagged, and its file really missing now.
          if (when.offline && (!entry.flags.Has(Flag::kOffline) ||
                               search.Find(std::string(entry.name)).has_value()))
            return false;
          return true;
        });
    if (!result.had_dir_file) {
      // Every area was asked for: one without records has none to purge.
      if (!words.operands.empty()) {
        session.run.diagnostics.Warning("area " + area.name + " has no directory file " +
                                        area.dir_file_path);
        status = 1;
      }
      continue;
    }
    if (result.delete_failed) status = 1;
    Console& out = session.run.console;
    out.Write(area.name);
    out.Write(": ");
    out.Number(static_cast<int64_t>(result.removed.size()));
    out.Line(" records purged");
  }
  if (status != 0) throw RunExit(status);
}

}  // namespace qfx
