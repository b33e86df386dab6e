#include "store/name_index.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"

namespace qfx {

void NameIndex::Clear() {
  names_.clear();
  lengths_.clear();
  slots_.clear();
  distinct_ = 0;
}

void NameIndex::Reserve(int32_t records) {
  // Only the first time: asked again as the file grows a record at a
  // time, the appends grow it by little steps instead.
  if (!lengths_.empty()) return;
  size_t wanted = static_cast<size_t>(records);
  if (names_.size() < wanted * kRoom) names_.resize(wanted * kRoom);  // zeros
  lengths_.reserve(wanted);
  // Slots for that many distinct names too, so none is placed twice.
  size_t slots = slots_.empty() ? 1024 : slots_.size();
  while (!Roomy(wanted, slots)) slots *= 2;
  if (slots > slots_.size()) Grow(slots);
}

uint32_t NameIndex::Hash(const char* room, size_t length) {
  // The room as two words (zeros past the name), mixed so that the low
  // bits, which pick the slot, depend on every byte.
  uint64_t words[2] = {0, 0};
  std::memcpy(words, room, kRoom);
  uint64_t hash = (words[0] * 0x9e3779b97f4a7c15ULL) ^ (words[1] * 0xc2b2ae3d27d4eb4fULL) ^ length;
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ULL;
  hash ^= hash >> 32;
  return static_cast<uint32_t>(hash);
}

size_t NameIndex::Probe(const char* room, size_t length) const {
  std::string_view name(room, length);
  size_t mask = slots_.size() - 1;
  for (size_t at = Hash(room, length) & mask;; at = (at + 1) & mask) {
    int32_t n = slots_[at];
    if (n < 0 || NameOf(n) == name) return at;
  }
}

void NameIndex::Grow(size_t slots) {
  std::vector<int32_t> old = std::move(slots_);
  slots_.assign(slots, -1);
  for (int32_t n : old) {
    if (n >= 0) slots_[Probe(RoomOf(n), lengths_[static_cast<size_t>(n)])] = n;
  }
}

void NameIndex::AppendUpperCased(std::string_view name) {
  // A record's name never passes the room; a longer one is cut as the
  // record would cut it.
  size_t length = name.size() < kRoom ? name.size() : kRoom;
  int32_t n = size();
  size_t end = static_cast<size_t>(n + 1) * kRoom;
  // An eighth more at a time: the index stays close to the file's size.
  if (names_.size() < end) names_.resize(std::max(end, names_.size() + names_.size() / 8));
  char* room = names_.data() + static_cast<size_t>(n) * kRoom;
  for (size_t i = 0; i < length; ++i) room[i] = AsciiUpper(name[i]);
  lengths_.push_back(static_cast<uint8_t>(length));
  if (!Roomy(distinct_ + 1, slots_.size())) Grow(slots_.empty() ? 1024 : 2 * slots_.size());
  size_t at = Probe(room, length);
  if (slots_[at] < 0) {
    slots_[at] = n;
    ++distinct_;
  }
}

int32_t NameIndex::Find(std::string_view name) const {
  if (slots_.empty() || name.size() > kRoom) return -1;
  char room[kRoom] = {};
  std::memcpy(room, name.data(), name.size());
  return slots_[Probe(room, name.size())];
}

}  // namespace qfx
