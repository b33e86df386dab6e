#ifndef QFX_STORE_FILE_ENTRY_H_
#define QFX_STORE_FILE_ENTRY_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/day_number.h"

namespace qfx {

// One byte of flags; element n is bit n. Bits 6 and 7 name no flag and
// are carried as they are.
enum class Flag : uint8_t {
  kValidated = 0,
  kOffline = 1,
  kResume = 2,
  kHatched = 3,
  kProtected = 4,
  kFree = 5,
};

class FlagSet {
 public:
  constexpr FlagSet() = default;
  constexpr explicit FlagSet(uint8_t bits) : bits_(bits) {}
  constexpr bool Has(Flag flag) const { return (bits_ >> static_cast<int>(flag)) & 1; }
  constexpr void Add(Flag flag) {
    bits_ = static_cast<uint8_t>(bits_ | (1u << static_cast<int>(flag)));
  }
  constexpr void Remove(Flag flag) {
    bits_ = static_cast<uint8_t>(bits_ & ~(1u << static_cast<int>(flag)));
  }
  constexpr uint8_t bits() const { return bits_; }
  friend constexpr bool operator==(FlagSet a, FlagSet b) { return a.bits_ == b.bits_; }

 private:
  uint8_t bits_ = 0;
};

// The fixed-width fields of a record: all but its three texts. An entry
// and a view of a record share them, so each field is declared once.
struct FixedFields {
  FlagSet flags;
  int32_t size = 0;
  int32_t verbose_offset = -1;
  int32_t points = 0;
  int32_t downloads = 0;
  DayNumber end_day = 0;
  DayNumber added_day = 0;
  int32_t uploader_number = 0;
  DayNumber file_day = 0;
  uint16_t verbose_length = 0;
};

// One 150-byte record of an area directory file.
struct FileEntry : FixedFields {
  static constexpr size_t kSize = 150;
  static constexpr size_t kNameRoom = 12;
  static constexpr size_t kDescriptionRoom = 60;
  static constexpr size_t kUploaderNameRoom = 35;

  std::string name;
  std::string description;
  std::string uploader_name;
  std::array<uint8_t, 5> reserved{};

  // The bytes the entry was decoded from (zeros for a new one). Encoding
  // rewrites only the fields that differ from them, so a rewritten record
  // keeps every byte this tool did not change.
  std::array<uint8_t, kSize> image{};
};

// The fields a listing shows, read in place: the texts point into the
// record's bytes (or the entry's strings) and last as long as those.
struct EntryView : FixedFields {
  std::string_view name;
  std::string_view description;
  std::string_view uploader_name;
};
// A record's fields as DecodeFileEntry reads them, without copying a text.
EntryView ViewFileEntry(const uint8_t* record);
EntryView ViewOf(const FileEntry& entry);
// The name alone, as ViewFileEntry reads it.
std::string_view RecordName(const uint8_t* record);

// Decodes into an entry whose strings keep their room, for passes that
// decode one record after another.
void DecodeFileEntry(const uint8_t* record, FileEntry* entry);
void EncodeFileEntry(const FileEntry& entry, uint8_t* record);
// Whether encoding the entry gives back the bytes it was decoded from.
bool EncodesAsRead(const FileEntry& entry);

// A record's text place read and changed in its bytes, every other byte
// left as it is: for passes over every record of the board.
FlagSet RecordFlags(const uint8_t* record);
int32_t RecordVerboseOffset(const uint8_t* record);
uint16_t RecordVerboseLength(const uint8_t* record);
void SetRecordVerbose(uint8_t* record, int32_t offset, uint16_t length);

}  // namespace qfx

#endif
