#include "store/name_index.h"

#include <cstring>

namespace qfx {

void NameIndex::Clear() {
  names_.clear();
  lengths_.clear();
  slots_.clear();
  distinct_ = 0;
}

void NameIndex::Reserve(int32_t records) {
  size_t wanted = static_cast<size_t>(records);
  if (wanted <= lengths_.capacity()) return;
  // Asked again as a file grows a record at a time: never less than double.
  if (wanted < 2 * lengths_.capacity()) wanted = 2 * lengths_.capacity();
  names_.reserve(wanted * kRoom);
  lengths_.reserve(wanted);
  // Slots for that many distinct names too, so none is placed twice.
  size_t slots = slots_.empty() ? 1024 : slots_.size();
  while (slots < 2 * wanted) slots *= 2;
  if (slots > slots_.size()) Grow(slots);
}

uint32_t NameIndex::Hash(std::string_view name) {
  // The name, at most 12 bytes, as two words padded with zeros, mixed so
  // that the low bits, which pick the slot, depend on every byte.
  uint64_t words[2] = {0, 0};
  std::memcpy(words, name.data(), name.size() < kRoom ? name.size() : kRoom);
  uint64_t hash =
      (words[0] * 0x9e3779b97f4a7c15ULL) ^ (words[1] * 0xc2b2ae3d27d4eb4fULL) ^ name.size();
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ULL;
  hash ^= hash >> 32;
  return static_cast<uint32_t>(hash);
}

size_t NameIndex::Probe(std::string_view name) const {
  size_t mask = slots_.size() - 1;
  for (size_t at = Hash(name) & mask;; at = (at + 1) & mask) {
    int32_t n = slots_[at];
    if (n < 0 || NameOf(n) == name) return at;
  }
}

void NameIndex::Grow(size_t slots) {
  std::vector<int32_t> old = std::move(slots_);
  slots_.assign(slots, -1);
  for (int32_t n : old) {
    if (n >= 0) slots_[Probe(NameOf(n))] = n;
  }
}

void NameIndex::Append(std::string_view name) {
  // A record's name never passes the room; a longer one is cut as the
  // record would cut it.
  size_t length = name.size() < kRoom ? name.size() : kRoom;
  int32_t n = size();
  names_.resize(names_.size() + kRoom);
  std::memcpy(names_.data() + static_cast<size_t>(n) * kRoom, name.data(), length);
  lengths_.push_back(static_cast<uint8_t>(length));
  // At most half full, so a probe ends soon.
  if (2 * (distinct_ + 1) > slots_.size()) Grow(slots_.empty() ? 1024 : 2 * slots_.size());
  size_t at = Probe(NameOf(n));
  if (slots_[at] < 0) {
    slots_[at] = n;
    ++distinct_;
  }
}

int32_t NameIndex::Find(std::string_view name) const {
  if (slots_.empty() || name.size() > kRoom) return -1;
  return slots_[Probe(name)];
}

}  // namespace qfx
