#ifndef QFX_STORE_AREA_CATALOGUE_H_
#define QFX_STORE_AREA_CATALOGUE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"
#include "store/host_settings.h"

namespace qfx {

// One 384-byte record of FBASES.DAT; its number counted from 0 is the area's.
struct AreaRecord {
  std::string name;   // at most 8 characters
  std::string title;  // at most 40 characters
  std::string path;   // as stored, uncut

  static constexpr size_t kRecordSize = 384;
  static constexpr size_t kNameRoom = 8;
  static constexpr size_t kTitleOffset = 9;
  static constexpr size_t kTitleRoom = 40;
  static constexpr size_t kPathOffset = 50;
};

AreaRecord DecodeAreaRecord(const uint8_t* record);
void EncodeAreaRecord(const AreaRecord& area, uint8_t* record);

// area_path holds at most this many characters of an area's path.
constexpr size_t kAreaPathRoom = 50;

// Looks `name` up (cut to 8, compared exactly with each stored name at its
// stored length), reopening the catalogue on every call. Returns the area
// number, or -1 with an empty area_path when no record matches. The
// catalogue opens for reading and writing unless `mode` says kRead.
int32_t FindArea(DiskInterface& disk, const HostSettings& settings, std::string_view name,
                 std::string* area_path, AreaRecord* record, OpenMode mode = OpenMode::kReadWrite);

// Every record of the catalogue, in order, read from a file opened for
// reading only; a trailing piece shorter than a record is no area.
std::vector<AreaRecord> ReadAreaCatalogue(DiskInterface& disk, const HostSettings& settings);

}  // namespace qfx

#endif
