#include "store/name_index.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"

namespace qfx {

void NameIndex::Clear() {
  chunks_.clear();
  size_ = 0;
  slots_.clear();
  distinct_ = 0;
}

void NameIndex::Reserve(int32_t records) {
  // Only the first time: asked again as the file grows a record at a
  // time, the appends grow it by little steps instead.
  if (size_ > 0) return;
  size_t wanted = static_cast<size_t>(records);
  chunks_.reserve((wanted + kChunkNames - 1) / kChunkNames);
  // Slots for that many distinct names too, so none is placed twice.
  size_t slots = slots_.empty() ? 1024 : slots_.size();
  while (!UnderLoadFactor(wanted, slots)) slots *= 2;
  if (slots > slots_.size()) Grow(slots);
}

NameIndex::Key NameIndex::KeyOf(std::string_view name) {
  size_t length = name.size() < kRoom ? name.size() : kRoom;
  char room[kRoom] = {};
  std::memcpy(room, name.data(), length);
  return KeyOfRoom(room, length);
}

uint32_t NameIndex::Hash(const Key& key) {
  // Mixed so that the low bits, which pick the slot, depend on every byte.
  uint64_t hash =
      (key.head * 0x9e3779b97f4a7c15ULL) ^ (key.tail * 0xc2b2ae3d27d4eb4fULL) ^ key.length;
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ULL;
  hash ^= hash >> 32;
  return static_cast<uint32_t>(hash);
}

size_t NameIndex::Probe(const Key& key) const {
  size_t mask = slots_.size() - 1;
  for (size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
    int32_t n = slots_[at];
    if (n < 0) return at;
    if (KeyOfRecord(n) == key) return at;
  }
}

void NameIndex::Grow(size_t slots) {
  std::vector<int32_t> old = std::move(slots_);
  slots_.assign(slots, -1);
  for (int32_t n : old) {
    if (n >= 0) slots_[Probe(KeyOfRecord(n))] = n;
  }
}

int32_t NameIndex::AppendUpperCased(std::string_view name) {
  // A record's name never passes the room; a longer one is cut as the
  // record would cut it.
  size_t length = name.size() < kRoom ? name.size() : kRoom;
  int32_t n = size();
  // Chunks, never moved: the index grows without a copy of it all.
  if (n % kChunkNames == 0) chunks_.push_back(std::make_unique<Chunk>());
  Chunk& chunk = *chunks_.back();
  size_t at_chunk = static_cast<size_t>(n % kChunkNames);
  char* room = chunk.rooms + at_chunk * kRoom;
  std::memset(room, 0, kRoom);
  for (size_t i = 0; i < length; ++i) room[i] = AsciiUpper(name[i]);
  chunk.lengths[at_chunk] = static_cast<uint8_t>(length);
  ++size_;
  if (!UnderLoadFactor(distinct_ + 1, slots_.size()))
    Grow(slots_.empty() ? 1024 : 2 * slots_.size());
  size_t at = Probe(KeyOfRoom(room, length));
  if (slots_[at] >= 0) return slots_[at];
  // A new name: its slot, far off in the table, is written and never
  // waited for.
  slots_[at] = n;
  ++distinct_;
  return n;
}

int32_t NameIndex::Find(std::string_view name) const {
  if (slots_.empty() || name.size() > kRoom) return -1;
  return slots_[Probe(KeyOf(name))];
}

}  // namespace qfx
