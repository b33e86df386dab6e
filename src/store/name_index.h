#ifndef QFX_STORE_NAME_INDEX_H_
#define QFX_STORE_NAME_INDEX_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/coding.h"
#include "store/file_entry.h"

namespace qfx {

// The names (upper case) of records 0 .. size() - 1 of a directory file,
// and where each name first occurs, so that finding a record's slot reads
// no record twice. Compact, since an area can hold tens of thousands of
// records: a name's bytes and length in fixed room, and an open-addressed
// table of record numbers; no allocation per record.
class NameIndex {
 public:
  int32_t size() const { return size_; }
  void Clear();
  // Room for `records` names without growing.
  void Reserve(int32_t records);
  // Adds record size()'s name, as stored, in upper case; returns the first
  // record of that name (size() - 1 when it is new).
  int32_t AppendUpperCased(std::string_view name);
  // The first record named `name` (upper case), or -1.
  int32_t Find(std::string_view name) const;
  // Whether record n (below size()) is named `name`.
  bool Holds(int32_t n, std::string_view name) const { return NameOf(n) == name; }

  // A name as its room holds it: the room's 12 bytes (upper case, zeros
  // past the name) as two little-endian words, and the name's length.
  // Every key is made from a room's bytes here, so that a name looked for
  // and the same name added give the same key, on a machine of either byte
  // order.
  struct Key {
    uint64_t head = 0;  // bytes 0 to 7
    uint64_t tail = 0;  // bytes 8 to 11
    size_t length = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  template <typename Machine = NativeMachine>
  static Key KeyOfRoom(const char* room, size_t length) {
    static_assert(kRoom == 12);
    const auto* bytes = reinterpret_cast<const uint8_t*>(room);
    return Key{LoadFixed64<Machine>(bytes), LoadFixed32<Machine>(bytes + 8), length};
  }

 private:
  static constexpr size_t kRoom = FileEntry::kNameRoom;

  static constexpr int32_t kChunkNames = 4096;
  // kRoom bytes per record, zeros past each name, and the names' lengths.
  struct Chunk {
    char rooms[kChunkNames * kRoom];
    uint8_t lengths[kChunkNames];
  };

  const char* RoomOf(int32_t n) const {
    return chunks_[static_cast<size_t>(n / kChunkNames)]->rooms +
           static_cast<size_t>(n % kChunkNames) * kRoom;
  }
  uint8_t LengthOf(int32_t n) const {
    return chunks_[static_cast<size_t>(n / kChunkNames)]->lengths[n % kChunkNames];
  }
  std::string_view NameOf(int32_t n) const { return std::string_view(RoomOf(n), LengthOf(n)); }
  // The key of a name cut to the room, and of record n.
  static Key KeyOf(std::string_view name);
  Key KeyOfRecord(int32_t n) const { return KeyOfRoom(RoomOf(n), LengthOf(n)); }
  static uint32_t Hash(const Key& key);
  // Whether that many names keep the table's load factor at or under 3/4,
  // so that a probe ends soon.
  static bool UnderLoadFactor(size_t names, size_t slots) { return 4 * names <= 3 * slots; }
  // The slot holding that name's first record, or the empty slot where it goes.
  size_t Probe(const Key& key) const;
  // Places every name anew in `slots` slots (a power of two).
  void Grow(size_t slots);

  std::vector<std::unique_ptr<Chunk>> chunks_;
  int32_t size_ = 0;
  std::vector<int32_t> slots_;  // record numbers, -1 where empty; a power of two long
  size_t distinct_ = 0;
};

}  // namespace qfx

#endif
