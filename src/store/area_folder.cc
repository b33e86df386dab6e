/*
 * Keeps a directory's file names in an open-addressed hash table keyed by the upper-case name, and
 * gives back the disk's spelling for a record's name. Read empties the table and feeds each listed
 * name to Add; Find folds and hashes its name the same way, so both reach the same slot through
 * Probe. A name with one spelling lives wholly in its slot, while several spellings form a chain
 * in others_.
 */
#include "store/area_folder.h"

#include <cstring>

#include "platform/ascii.h"

namespace qfx {

namespace {

// The last non-empty piece of a path between separators.
std::string LastFolder(std::string_view path, std::string_view separators) {
  // For "/srv/files/" and "/", end is 9 and start becomes 5, which gives "files"; a path of
  // separators alone gives "".
  size_t end = path.find_last_not_of(separators);
  if (end == std::string_view::npos) return "";
  size_t start = path.find_last_of(separators, end);
  start = start == std::string_view::npos ? 0 : start + 1;
  return std::string(path.substr(start, end + 1 - start));
}

// Hashes all 12 bytes, so the room past the name must be zeros for equal names to hash alike.
uint32_t HashOf(const char (&upper)[FileEntry::kNameRoom]) {
  uint64_t head;
  uint32_t tail;
  std::memcpy(&head, upper, 8);
  std::memcpy(&tail, upper + 8, 4);
  uint64_t hash = (head * 0x9e3779b97f4a7c15ULL) ^ (tail * 0xc2b2ae3d27d4eb4fULL);
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ULL;
  hash ^= hash >> 32;
  return static_cast<uint32_t>(hash);
}

// A name no record can have, or one that zeros past it would not tell
// from a shorter one.
bool Unkeyed(std::string_view name) {
  return name.empty() || name.size() > FileEntry::kNameRoom ||
         name.find('\0') != std::string_view::npos;
}

}  // namespace

int AreaFolder::Read(DiskInterface& disk, const std::string& dir_path) {
  std::optional<std::string> native = disk.MappedPath(dir_path);
  name_ = native ? LastFolder(*native, "/") : LastFolder(dir_path, "\\:");
  slots_.clear();
  used_ = 0;
  others_.clear();
  return disk.ListFileNames(dir_path, [this](std::string_view name) { Add(name); });
}

size_t AreaFolder::Probe(const char (&upper)[kRoom], uint32_t hash) const {
  size_t mask = slots_.size() - 1;
  // Ends only because the table always has an empty slot; the mask needs a table that is not empty
  // and a power of two in size.
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.spellings == 0 || std::memcmp(slot.upper, upper, kRoom) == 0) return at;
  }
}

void AreaFolder::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
  for (const Slot& slot : old) {
    // Each name is placed afresh, since its slot depends on the table's size.
    if (slot.spellings > 0) slots_[Probe(slot.upper, HashOf(slot.upper))] = slot;
  }
}

void AreaFolder::Add(std::string_view name) {
  if (Unkeyed(name)) return;
  // Growing comes before Probe, as it moves the slots. With 1024 slots, the 513th name makes 1026
  // and doubles the table.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  Slot key{};
  for (size_t i = 0; i < name.size(); ++i) {
    key.upper[i] = AsciiUpper(name[i]);
    // "Ab.zip" is kept as "AB.ZIP" with bits 1, 3, 4 and 5 set, so lower is 58.
    if (key.upper[i] != name[i]) key.lower = static_cast<uint16_t>(key.lower | (1u << i));
  }
  Slot& slot = slots_[Probe(key.upper, HashOf(key.upper))];
  if (slot.spellings == 0) {
    slot = key;
    slot.spellings = 1;
    ++used_;
    return;
  }
  // Another spelling of a name already there: the slot's spellings go in
  // a list of their own.
  if (slot.spellings == 1) {
    DiskName first{};
    std::memcpy(first.bytes, slot.upper, kRoom);
    // A name of 12 bytes has no zero after it, hence the bound.
    first.size = static_cast<uint8_t>(strnlen(slot.upper, kRoom));
    for (size_t i = 0; i < first.size; ++i) {
      if (slot.lower & (1u << i)) first.bytes[i] = static_cast<char>(first.bytes[i] - 'A' + 'a');
    }
    slot.first = static_cast<int32_t>(others_.size());
    others_.emplace_back(std::string(first.view()), -1);
  }
  // Links are indexes, not pointers, because others_ may move as it grows.
  size_t k = static_cast<size_t>(slot.first);
  while (others_[k].second >= 0) k = static_cast<size_t>(others_[k].second);
  others_[k].second = static_cast<int32_t>(others_.size());
  others_.emplace_back(std::string(name), -1);
  // The count stops at its maximum; wrapping to 0 would make the slot look empty.
  if (slot.spellings < UINT16_MAX) ++slot.spellings;
}

std::optional<DiskName> AreaFolder::Find(std::string_view record_name) const {
  if (slots_.empty() || Unkeyed(record_name)) return std::nullopt;
  char upper[kRoom] = {};
  for (size_t i = 0; i < record_name.size(); ++i) upper[i] = AsciiUpper(record_name[i]);
  const Slot& slot = slots_[Probe(upper, HashOf(upper))];
  if (slot.spellings == 0) return std::nullopt;
  DiskName found{};
  found.size = static_cast<uint8_t>(record_name.size());
  if (slot.spellings == 1) {
    std::memcpy(found.bytes, slot.upper, kRoom);
    for (size_t i = 0; i < found.size; ++i) {
      if (slot.lower & (1u << i)) found.bytes[i] = static_cast<char>(found.bytes[i] - 'A' + 'a');
    }
    return found;
  }
  std::string_view best;
  for (int32_t k = slot.first; k >= 0; k = others_[static_cast<size_t>(k)].second) {
    std::string_view name = others_[static_cast<size_t>(k)].first;
    // With "README" and "readme" on disk, a record "Readme" gets "README", as 'R' sorts before
    // 'r'.
    if (name == record_name || best.empty() || name < best) best = name;
    if (name == record_name) break;
  }
  std::memcpy(found.bytes, best.data(), best.size());
  return found;
}

}  // namespace qfx
