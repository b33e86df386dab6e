/*
 * Turns the changes an overlay disk recorded during a dry run into lines of text, one per changed
 * path under a heading. The kind of change picks the wording; a file modified in place is
 * described further by comparing its sizes and adding up its changed spans. Directory files are
 * counted in records, other files in bytes.
 */
#include "app/dry_run_summary.h"

#include <set>

#include "platform/ascii.h"
#include "platform/console.h"
#include "store/file_entry.h"

namespace qfx {

namespace {

// The length check keeps the subtraction below from wrapping on a path shorter than the suffix.
// Any case matches.
bool IsDirectoryFile(const std::string& path) {
  if (path.size() < 4) return false;
  return UpperCaseAscii(std::string_view(path).substr(path.size() - 4)) == ".DIR";
}

std::string Count(int64_t n, const char* one, const char* many) {
  std::string text;
  AppendNumber(text, n);
  text += ' ';
  text += n == 1 ? one : many;
  return text;
}

std::string Modification(const OverlayDisk::Change& change) {
  int64_t appended = change.final_size - change.original_size;
  std::string text;
  // Puts a comma before each part but the first, so the parts below can be present or absent
  // freely.
  auto add = [&text](const std::string& part) {
    if (!text.empty()) text += ", ";
    text += part;
  };
  if (IsDirectoryFile(change.path)) {
    constexpr int64_t kRecord = static_cast<int64_t>(FileEntry::kSize);
    std::set<int64_t> rewritten;
    for (const auto& [from, to] : change.changed) {
      // Spans are half open, hence to - 1. With records of 100 bytes, say, a span from 250 to 401
      // touches records 2, 3 and 4. The set counts a record once even when several spans touch it.
      for (int64_t record = from / kRecord; record <= (to - 1) / kRecord; ++record)
        rewritten.insert(record);
    }
    // Rounds up, so a partly written record counts as one.
    if (appended > 0)
      add(Count((appended + kRecord - 1) / kRecord, "record added", "records added"));
    if (!rewritten.empty())
      add(Count(static_cast<int64_t>(rewritten.size()), "record rewritten", "records rewritten"));
    if (appended < 0)
      add(Count((-appended + kRecord - 1) / kRecord, "record removed", "records removed"));
    return text;
  }
  int64_t rewritten = 0;
  for (const auto& [from, to] : change.changed) rewritten += to - from;
  if (appended > 0) add(Count(appended, "byte appended", "bytes appended"));
  if (rewritten > 0) add(Count(rewritten, "byte rewritten", "bytes rewritten"));
  if (appended < 0) add("cut to " + Count(change.final_size, "byte", "bytes"));
  return text;
}

}  // namespace

std::vector<std::string> DryRunSummary(const std::vector<OverlayDisk::Change>& changes) {
  std::vector<std::string> lines;
  // The heading promises a list, so an empty one gets its own line.
  if (changes.empty()) {
    lines.push_back("dry run: no board file would have changed");
    return lines;
  }
  lines.push_back("dry run: no board file was changed; the run would have changed:");
  for (const OverlayDisk::Change& change : changes) {
    std::string line = "  " + change.path;
    if (change.native_path) line += " (" + *change.native_path + ")";
    line += ": ";
    switch (change.kind) {
      case OverlayDisk::Change::kCreated:
        line += "created, " + Count(change.final_size, "byte", "bytes");
        break;
      case OverlayDisk::Change::kReplaced:
        line += "written anew, " + Count(change.final_size, "byte", "bytes") + " (" +
                Count(change.original_size, "byte", "bytes") + " before)";
        break;
      case OverlayDisk::Change::kModified: line += Modification(change); break;
      case OverlayDisk::Change::kDeleted: line += "deleted"; break;
      case OverlayDisk::Change::kMadeDirectory: line += "directory made"; break;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace qfx
