/*
 * Records the bytes of a folder's regular files by relative path and names those that differ
 * between two such records.
 */
#include "support/board_snapshot.h"

#include <filesystem>

#include "support/board_builder.h"

namespace qfx {
namespace board {

Snapshot TakeSnapshot(const std::string& dir, SnapshotRules rules) {
  namespace fs = std::filesystem;
  Snapshot files;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    // Tested first because is_regular_file follows links and would accept a link to a file.
    if (rules.skip_links && item.is_symlink()) continue;
    if (!item.is_regular_file()) continue;
    std::string name = fs::relative(item.path(), dir).string();
    // The name is a relative path, so only the top-level file matches.
    if (rules.skip_announcement && name == "QFX-ANNOUNCE.TXT") continue;
    files[name] = ReadFile(item.path().string());
  }
  return files;
}

// Lists changed or removed names first, then added ones, each followed by a space; equal snapshots
// give an empty string.
std::string ChangedFiles(const Snapshot& a, const Snapshot& b) {
  std::string names;
  for (const auto& [name, bytes] : a) {
    auto it = b.find(name);
    if (it == b.end() || it->second != bytes) names += name + " ";
  }
  for (const auto& [name, bytes] : b) {
    if (!a.count(name)) names += name + " ";
  }
  return names;
}

}  // namespace board
}  // namespace qfx
