/*
 * Converts a 150-byte directory record to and from its fields, and reads or patches single fields
 * in the bytes themselves. Decoding into an entry keeps a copy of the raw record in its image;
 * encoding starts from that copy and lays the fields over it, so bytes the fields do not show
 * survive a rewrite. Views copy no text and stay tied to the bytes or strings they were made from.
 * The record functions check no buffer size, so callers pass a full record.
 */
#include "store/file_entry.h"

#include <cstring>

#include "platform/coding.h"
#include "store/text.h"

namespace qfx {

namespace {

// Field offsets of the record layout.
constexpr size_t kName = 0;
// A text takes a length byte plus its room, which sets the next offset: the name fills bytes 0 to
// 12, so the flags lie at 13.
constexpr size_t kFlags = 13;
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
// 145 plus the 5 reserved bytes ends at 150, the record's size.
constexpr size_t kReserved = 145;

// A text is rewritten only when its value changed, so untouched fields keep
// their stored length byte and the bytes past it.
void EncodeChangedText(uint8_t* field, size_t room, const std::string& value) {
  // The field must already hold the earlier bytes, since the value is compared with them. A name
  // length byte of 20 reads as 12 characters; if those are unchanged, the 20 stays.
  if (DecodeText(field, room) != value) EncodeText(field, room, value);
}

// A text field read as DecodeText reads it.
std::string_view ViewText(const uint8_t* field, size_t room) {
  // A length byte above the room is cut to it, so a damaged one cannot pull in the next field's
  // bytes.
  size_t length = field[0] < room ? field[0] : room;
  return std::string_view(reinterpret_cast<const char*>(field + 1), length);
}

}  // namespace

EntryView ViewFileEntry(const uint8_t* record) {
  EntryView view;
  view.name = ViewText(record + kName, FileEntry::kNameRoom);
  view.flags = FlagSet(record[kFlags]);
  view.description = ViewText(record + kDescription, FileEntry::kDescriptionRoom);
  view.size = DecodeSigned32(record + kSizeField);
  view.verbose_offset = DecodeSigned32(record + kVerboseOffset);
  view.points = DecodeSigned32(record + kPoints);
  view.downloads = DecodeSigned32(record + kDownloads);
  view.end_day = DecodeSigned32(record + kEndDay);
  view.added_day = DecodeSigned32(record + kAddedDay);
  view.uploader_number = DecodeSigned32(record + kUploaderNumber);
  view.uploader_name = ViewText(record + kUploaderName, FileEntry::kUploaderNameRoom);
  view.file_day = DecodeSigned32(record + kFileDay);
  view.verbose_length = DecodeFixed16(record + kVerboseLength);
  return view;
}

std::string_view RecordName(const uint8_t* record) {
  return ViewText(record + kName, FileEntry::kNameRoom);
}

// The entry must outlive the view: made from a temporary, the texts would dangle after that
// statement.
EntryView ViewOf(const FileEntry& entry) {
  EntryView view;
  view.name = entry.name;
  view.flags = entry.flags;
  view.description = entry.description;
  view.size = entry.size;
  view.verbose_offset = entry.verbose_offset;
  view.points = entry.points;
  view.downloads = entry.downloads;
  view.end_day = entry.end_day;
  view.added_day = entry.added_day;
  view.uploader_number = entry.uploader_number;
  view.uploader_name = entry.uploader_name;
  view.file_day = entry.file_day;
  view.verbose_length = entry.verbose_length;
  return view;
}

// The record must not be the entry's own image, as memcpy allows no overlap.
void DecodeFileEntry(const uint8_t* record, FileEntry* entry) {
  std::memcpy(entry->image.data(), record, FileEntry::kSize);
  DecodeText(record + kName, FileEntry::kNameRoom, &entry->name);
  entry->flags = FlagSet(record[kFlags]);
  DecodeText(record + kDescription, FileEntry::kDescriptionRoom, &entry->description);
  entry->size = DecodeSigned32(record + kSizeField);
  entry->verbose_offset = DecodeSigned32(record + kVerboseOffset);
  entry->points = DecodeSigned32(record + kPoints);
  entry->downloads = DecodeSigned32(record + kDownloads);
  entry->end_day = DecodeSigned32(record + kEndDay);
  entry->added_day = DecodeSigned32(record + kAddedDay);
  entry->uploader_number = DecodeSigned32(record + kUploaderNumber);
  DecodeText(record + kUploaderName, FileEntry::kUploaderNameRoom, &entry->uploader_name);
  entry->file_day = DecodeSigned32(record + kFileDay);
  entry->verbose_length = DecodeFixed16(record + kVerboseLength);
  std::memcpy(entry->reserved.data(), record + kReserved, entry->reserved.size());
}

void EncodeFileEntry(const FileEntry& entry, uint8_t* record) {
  // The image goes in first, because EncodeChangedText compares each text with the bytes now in
  // the record.
  std::memcpy(record, entry.image.data(), FileEntry::kSize);
  EncodeChangedText(record + kName, FileEntry::kNameRoom, entry.name);
  record[kFlags] = entry.flags.bits();
  EncodeChangedText(record + kDescription, FileEntry::kDescriptionRoom, entry.description);
  EncodeSigned32(record + kSizeField, entry.size);
  EncodeSigned32(record + kVerboseOffset, entry.verbose_offset);
  EncodeSigned32(record + kPoints, entry.points);
  EncodeSigned32(record + kDownloads, entry.downloads);
  EncodeSigned32(record + kEndDay, entry.end_day);
  EncodeSigned32(record + kAddedDay, entry.added_day);
  EncodeSigned32(record + kUploaderNumber, entry.uploader_number);
  EncodeChangedText(record + kUploaderName, FileEntry::kUploaderNameRoom, entry.uploader_name);
  EncodeSigned32(record + kFileDay, entry.file_day);
  EncodeFixed16(record + kVerboseLength, entry.verbose_length);
  std::memcpy(record + kReserved, entry.reserved.data(), entry.reserved.size());
}

FlagSet RecordFlags(const uint8_t* record) { return FlagSet(record[kFlags]); }

int32_t RecordVerboseOffset(const uint8_t* record) {
  return DecodeSigned32(record + kVerboseOffset);
}

uint16_t RecordVerboseLength(const uint8_t* record) {
  return DecodeFixed16(record + kVerboseLength);
}

// An entry decoded earlier from these bytes does not see the change, and encoding it afterwards
// would put its old offset and length back.
void SetRecordVerbose(uint8_t* record, int32_t offset, uint16_t length) {
  EncodeSigned32(record + kVerboseOffset, offset);
  EncodeFixed16(record + kVerboseLength, length);
}

// A default entry answers false: its offset of -1 does not encode to the zeros in its image.
bool EncodesAsRead(const FileEntry& entry) {
  uint8_t record[FileEntry::kSize];
  EncodeFileEntry(entry, record);
  return std::memcmp(record, entry.image.data(), sizeof record) == 0;
}

}  // namespace qfx
