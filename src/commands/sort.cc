/*
 * Reorders the records of each named area by name, date, added day or size. For each area
 * SortCommand draws a small key from every record, sorts the keys, and hands DirRewrite the list
 * of old record numbers in their new order; the records themselves are not moved here. An area
 * that is unknown or lacks a directory file sets the exit status but does not stop the ones after
 * it.
 */
#include "commands/sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>

#include "commands/area.h"
#include "commands/command_words.h"
#include "commands/usage_error.h"
#include "platform/ascii.h"
#include "platform/run_error.h"
#include "store/dir_rewrite.h"
#include "store/file_entry.h"

namespace qfx {

namespace {

constexpr LongOption kSortOptions[] = {{"by", true}, {"reverse", false}};

enum class SortBy { kName, kDate, kAdded, kSize };

// What a record is sorted by, small enough for an area of the most records
// to be held whole: its name, or a number.
struct SortKey {
  std::array<uint8_t, FileEntry::kNameRoom> name{};
  uint8_t name_length = 0;
  int32_t value = 0;
  // The record's number before the sort, from which the new order is built.
  int32_t record = 0;
};

// Only the field chosen is filled in; the name is copied, so a key holds no pointer into the
// record.
SortKey KeyOf(const uint8_t* record, int32_t n, SortBy by) {
  SortKey key;
  key.record = n;
  EntryView entry = ViewFileEntry(record);
  switch (by) {
    case SortBy::kName: {
      key.name_length = static_cast<uint8_t>(std::min(entry.name.size(), key.name.size()));
      // Upper-casing here lets Before compare plain bytes and still ignore ASCII case.
      for (size_t i = 0; i < key.name_length; ++i)
        key.name[i] = static_cast<uint8_t>(AsciiUpper(entry.name[i]));
      break;
    }
    case SortBy::kDate: key.value = entry.file_day; break;
    case SortBy::kAdded: key.value = entry.added_day; break;
    case SortBy::kSize: key.value = entry.size; break;
  }
  return key;
}

// Byte order of the names (a shorter name before the longer one it
// begins), or of the numbers.
bool Before(const SortKey& a, const SortKey& b, SortBy by) {
  if (by != SortBy::kName) return a.value < b.value;
  // AB against ABC compares two bytes, finds them equal, and falls to the lengths: 2 before 3.
  size_t common = std::min(a.name_length, b.name_length);
  int order = std::memcmp(a.name.data(), b.name.data(), common);
  if (order != 0) return order < 0;
  return a.name_length < b.name_length;
}

const char* NameOf(SortBy by) {
  switch (by) {
    case SortBy::kName: return "name";
    case SortBy::kDate: return "date";
    case SortBy::kAdded: return "added";
    case SortBy::kSize: return "size";
  }
  return "name";
}

}  // namespace

void SortCommand(Session& session) {
  CommandWords words = ReadCommandWords(session, kSortOptions);
  SortBy by = SortBy::kName;
  bool reverse = false;
  for (const CommandWords::Given& given : words.options) {
    // Of the two options only reverse is told by name, so what is left is --by. A later --by
    // overrides an earlier one.
    if (given.name == "reverse") {
      reverse = true;
    } else if (given.value == "name") {
      by = SortBy::kName;
    } else if (given.value == "date") {
      by = SortBy::kDate;
    } else if (given.value == "added") {
      by = SortBy::kAdded;
    } else if (given.value == "size") {
      by = SortBy::kSize;
    } else {
      UsageError(session, "--by is name, date, added or size, not \"" + given.value + "\"");
    }
  }
  if (words.operands.empty()) UsageError(session, "give the AREA to sort");

  int status = 0;
  std::set<int32_t> seen;
  for (const std::string& word : words.operands) {
    std::optional<Area> area = FindNamedArea(session, word, UnknownArea::kPassOver);
    if (!area) {
      status = 1;
      continue;
    }
    // An area named twice, even by different words, is sorted and reported once.
    if (!seen.insert(area->number).second) continue;
    if (!session.board.disk.FindFile(area->dir_file_path)) {
      session.run.diagnostics.Warning("area " + area->name + " has no directory file " +
                                      area->dir_file_path);
      status = 1;
      continue;
    }
    DirRewrite rewrite(session.board.disk, session.board.settings, area->dir_file_path,
                       session.run.dry_run ? LockKind::kShared : LockKind::kExclusive);
    std::vector<SortKey> keys;
    keys.reserve(static_cast<size_t>(rewrite.count()));
    for (int32_t n = 0; n < rewrite.count(); ++n) keys.push_back(KeyOf(rewrite.Record(n), n, by));
    // Reversing swaps the operands instead of turning the list round, which keeps ties in their
    // old order. Sizes 5, 9, 5 in records 0, 1, 2 give 1, 0, 2 reversed, not 1, 2, 0.
    std::stable_sort(keys.begin(), keys.end(), [by, reverse](const SortKey& a, const SortKey& b) {
      return reverse ? Before(b, a, by) : Before(a, b, by);
    });
    std::vector<int32_t> order;
    order.reserve(keys.size());
    for (const SortKey& key : keys) order.push_back(key.record);
    // The keys are done with, and clear alone would keep their memory during the rewrite.
    keys.clear();
    keys.shrink_to_fit();
    bool changed = rewrite.Rewrite(order);

    Console& out = session.run.console;
    out.Write(area->name);
    out.Write(": ");
    out.Number(static_cast<int64_t>(order.size()));
    out.Write(" records ");
    out.Write(changed ? "sorted by " : "already in order by ");
    out.Write(NameOf(by));
    if (reverse) out.Write(", reversed");
    out.EndLine();
  }
  if (status != 0) throw RunExit(status);
}

}  // namespace qfx
