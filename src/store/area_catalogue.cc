/*
 * Finds and lists the areas stored as fixed-size records in FBASES.DAT under the data path. Both
 * readers walk the file in record order and share DecodeAreaRecord, whose layout EncodeAreaRecord
 * mirrors. FindArea compares raw bytes and decodes only the record that matches, while
 * ReadAreaCatalogue decodes each one.
 */
#include "store/area_catalogue.h"

#include <cstring>

#include "platform/checked_file.h"
#include "platform/dos_path.h"
#include "store/text.h"

namespace qfx {

AreaRecord DecodeAreaRecord(const uint8_t* record) {
  AreaRecord area;
  // The offsets leave a length byte before each field's room: the name takes bytes 0 to 8, the
  // title 9 to 49, and the path starts at 50.
  area.name = DecodeText(record, AreaRecord::kNameRoom);
  area.title = DecodeText(record + AreaRecord::kTitleOffset, AreaRecord::kTitleRoom);
  area.path = DecodeText(record + AreaRecord::kPathOffset, 255);
  return area;
}

void EncodeAreaRecord(const AreaRecord& area, uint8_t* record) {
  // Cleared first, so bytes no field fills are zero instead of leftovers from the caller's buffer.
  std::memset(record, 0, AreaRecord::kRecordSize);
  EncodeText(record, AreaRecord::kNameRoom, area.name);
  EncodeText(record + AreaRecord::kTitleOffset, AreaRecord::kTitleRoom, area.title);
  EncodeText(record + AreaRecord::kPathOffset, 255, area.path);
}

int32_t FindArea(DiskInterface& disk, const HostSettings& settings, std::string_view name,
                 std::string* area_path, AreaRecord* record, OpenMode mode) {
  // With the key at most 8 long, the memcmp below stays inside the name field.
  std::string_view key = Cut(name, AreaRecord::kNameRoom);
  CheckedFile file(disk, JoinDosPath(settings.data_path, "FBASES.DAT"), mode);
  uint8_t raw[AreaRecord::kRecordSize];
  for (int64_t i = 0; i < file.Size() / static_cast<int64_t>(AreaRecord::kRecordSize); ++i) {
    file.ReadExact(i * static_cast<int64_t>(AreaRecord::kRecordSize), raw, sizeof raw);
    // Compared at the stored length, so a length above 8 never matches.
    if (raw[0] == key.size() && std::memcmp(raw + 1, key.data(), key.size()) == 0) {
      file.Close();
      *record = DecodeAreaRecord(raw);
      *area_path = std::string(Cut(record->path, kAreaPathRoom));
      return static_cast<int32_t>(i);
    }
  }
  file.Close();
  // The caller's record is left untouched when nothing matches.
  area_path->clear();
  return -1;
}

std::vector<AreaRecord> ReadAreaCatalogue(DiskInterface& disk, const HostSettings& settings) {
  CheckedFile file(disk, JoinDosPath(settings.data_path, "FBASES.DAT"), OpenMode::kRead);
  std::vector<AreaRecord> areas;
  uint8_t raw[AreaRecord::kRecordSize];
  for (int64_t i = 0; i < file.Size() / static_cast<int64_t>(AreaRecord::kRecordSize); ++i) {
    file.ReadExact(i * static_cast<int64_t>(AreaRecord::kRecordSize), raw, sizeof raw);
    areas.push_back(DecodeAreaRecord(raw));
  }
  file.Close();
  return areas;
}

}  // namespace qfx
