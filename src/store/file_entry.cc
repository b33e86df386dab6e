/*
 * Translates between the 150-byte directory record and its C++ forms: an entry that owns its
 * texts, a view that points into the bytes, and single fields read or patched in place. The code
 * that touches record bytes takes its positions from one offset table, so the layout is stated
 * once. Decoding keeps the raw record in the entry's image and encoding starts from that image,
 * which is how bytes that belong to no decoded value are carried over.
 */
#include "store/file_entry.h"

#include <cstring>

#include "platform/coding.h"
#include "store/text.h"

namespace qfx {

namespace {

// Field offsets of the record layout.
constexpr size_t kName = 0;
constexpr size_t kFlags = 13;
// A text takes one length byte plus its room, so the description runs from 14 to 74 and the next
// field starts at 14 + 1 + 60 = 75.
constexpr size_t kDescription = 14;
constexpr size_t kSizeField = 75;
constexpr size_t kVerboseOffset = 79;
constexpr size_t kPoints = 83;
constexpr size_t kDownloads = 87;
constexpr size_t kEndDay = 91;
constexpr size_t kAddedDay = 95;
constexpr size_t kUploaderNumber = 99;
constexpr size_t kUploaderName = 103;
constexpr size_t kFileDay = 139;
constexpr size_t kVerboseLength = 143;
constexpr size_t kReserved = 145;

// A text is rewritten only when its value changed, so untouched fields keep
// their stored length byte and the bytes past it.
void EncodeChangedText(uint8_t* field, size_t room, const std::string& value) {
  if (DecodeText(field, room) != value) EncodeText(field, room, value);
}

// A text field read as DecodeText reads it.
std::string_view ViewText(const uint8_t* field, size_t room) {
  // A length byte above the room is cut to it: 20 in the name field of 12 gives 12 characters, so
  // the view never runs into the next field.
  size_t length = field[0] < room ? field[0] : room;
  return std::string_view(reinterpret_cast<const char*>(field + 1), length);
}

void DecodeFixedFields(const uint8_t* record, FixedFields* fields) {
  fields->flags = FlagSet(record[kFlags]);
  fields->size = DecodeSigned32(record + kSizeField);
  fields->verbose_offset = DecodeSigned32(record + kVerboseOffset);
  fields->points = DecodeSigned32(record + kPoints);
  fields->downloads = DecodeSigned32(record + kDownloads);
  fields->end_day = DecodeSigned32(record + kEndDay);
  fields->added_day = DecodeSigned32(record + kAddedDay);
  fields->uploader_number = DecodeSigned32(record + kUploaderNumber);
  fields->file_day = DecodeSigned32(record + kFileDay);
  fields->verbose_length = DecodeFixed16(record + kVerboseLength);
}

void EncodeFixedFields(const FixedFields& fields, uint8_t* record) {
  record[kFlags] = fields.flags.bits();
  EncodeSigned32(record + kSizeField, fields.size);
  EncodeSigned32(record + kVerboseOffset, fields.verbose_offset);
  EncodeSigned32(record + kPoints, fields.points);
  EncodeSigned32(record + kDownloads, fields.downloads);
  EncodeSigned32(record + kEndDay, fields.end_day);
  EncodeSigned32(record + kAddedDay, fields.added_day);
  EncodeSigned32(record + kUploaderNumber, fields.uploader_number);
  EncodeSigned32(record + kFileDay, fields.file_day);
  EncodeFixed16(record + kVerboseLength, fields.verbose_length);
}

}  // namespace

EntryView ViewFileEntry(const uint8_t* record) {
  EntryView view;
  DecodeFixedFields(record, &view);
  view.name = ViewText(record + kName, FileEntry::kNameRoom);
  view.description = ViewText(record + kDescription, FileEntry::kDescriptionRoom);
  view.uploader_name = ViewText(record + kUploaderName, FileEntry::kUploaderNameRoom);
  return view;
}

std::string_view RecordName(const uint8_t* record) {
  return ViewText(record + kName, FileEntry::kNameRoom);
}

EntryView ViewOf(const FileEntry& entry) {
  EntryView view;
  // Assigning through the base copies the fixed fields together; the texts below point into entry,
  // which must outlive the view.
  static_cast<FixedFields&>(view) = entry;
  view.name = entry.name;
  view.description = entry.description;
  view.uploader_name = entry.uploader_name;
  return view;
}

void DecodeFileEntry(const uint8_t* record, FileEntry* entry) {
  // The whole record is kept, so the bytes past a text's end survive a later encode.
  std::memcpy(entry->image.data(), record, FileEntry::kSize);
  DecodeFixedFields(record, entry);
  DecodeText(record + kName, FileEntry::kNameRoom, &entry->name);
  DecodeText(record + kDescription, FileEntry::kDescriptionRoom, &entry->description);
  DecodeText(record + kUploaderName, FileEntry::kUploaderNameRoom, &entry->uploader_name);
  std::memcpy(entry->reserved.data(), record + kReserved, entry->reserved.size());
}

void EncodeFileEntry(const FileEntry& entry, uint8_t* record) {
  // The image has to go in first: EncodeChangedText compares each value with what the field
  // already holds, and leaves an equal one alone.
  std::memcpy(record, entry.image.data(), FileEntry::kSize);
  EncodeFixedFields(entry, record);
  EncodeChangedText(record + kName, FileEntry::kNameRoom, entry.name);
  EncodeChangedText(record + kDescription, FileEntry::kDescriptionRoom, entry.description);
  EncodeChangedText(record + kUploaderName, FileEntry::kUploaderNameRoom, entry.uploader_name);
  std::memcpy(record + kReserved, entry.reserved.data(), entry.reserved.size());
}

FlagSet RecordFlags(const uint8_t* record) { return FlagSet(record[kFlags]); }

int32_t RecordVerboseOffset(const uint8_t* record) {
  return DecodeSigned32(record + kVerboseOffset);
}

uint16_t RecordVerboseLength(const uint8_t* record) {
  return DecodeFixed16(record + kVerboseLength);
}

// Only bytes 79 to 82 and 143 to 144 change; offset and length are set together because they
// describe one text.
void SetRecordVerbose(uint8_t* record, int32_t offset, uint16_t length) {
  EncodeSigned32(record + kVerboseOffset, offset);
  EncodeFixed16(record + kVerboseLength, length);
}

// Encodes into a scratch record, so a field changed since decoding shows up as a differing byte.
bool EncodesAsRead(const FileEntry& entry) {
  uint8_t record[FileEntry::kSize];
  EncodeFileEntry(entry, record);
  return std::memcmp(record, entry.image.data(), sizeof record) == 0;
}

}  // namespace qfx
