/*
 * Reduces a board directory to a map of relative paths and bytes, so that tests can compare two
 * states of it. TakeSnapshot walks the tree; TakeRecordsSnapshot starts from its result and
 * rewrites the .DIR files as decoded records. ChangedFiles then compares two maps, which should be
 * taken the same way, since the two functions show .DIR files differently.
 */
#include "support/board_snapshot.h"

#include <filesystem>

#include "store/file_entry.h"
#include "support/board_builder.h"
#include "support/entry_values.h"

namespace qfx {
namespace board {

Snapshot TakeSnapshot(const std::string& dir, SnapshotRules rules) {
  namespace fs = std::filesystem;
  Snapshot files;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    // is_regular_file follows links, so without this test a link to a file would be stored with
    // its target's bytes.
    if (rules.skip_links && item.is_symlink()) continue;
    if (!item.is_regular_file()) continue;
    std::string name = fs::relative(item.path(), dir).string();
    if (rules.skip_announcement && name == "QFX-ANNOUNCE.TXT") continue;
    files[name] = ReadFile(item.path().string());
  }
  return files;
}

Snapshot TakeRecordsSnapshot(const std::string& dir, const std::vector<std::string>& leave_out) {
  Snapshot files = TakeSnapshot(dir, {.skip_announcement = true});
  const std::string verbose = ReadFile(dir + "/DATA/VERBOSE.DAT");
  files.erase("DATA/VERBOSE.DAT");
  for (const std::string& name : leave_out) files.erase(name);
  for (auto& [name, bytes] : files) {
    if (name.size() <= 4 || name.substr(name.size() - 4) != ".DIR") continue;
    std::string shown;
    for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize) {
      FileEntry entry = DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at));
      std::string text = "<none>";
      if (entry.verbose_offset >= 0) {
        // With 20 bytes of text, offset 10 and length 11 would end at 21, so the marker is shown.
        text = static_cast<size_t>(entry.verbose_offset) + entry.verbose_length <= verbose.size()
                   ? verbose.substr(static_cast<size_t>(entry.verbose_offset), entry.verbose_length)
                   : "<past the end>";
      }
      // Levelled so that records with the same text at different offsets compare equal.
      entry.verbose_offset = 0;
      shown += EntryBytes(entry) + "|" + text + "\n";
    }
    bytes = shown;
  }
  return files;
}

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
