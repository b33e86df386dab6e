/*
 * Reads the tool's settings out of the fixed-size QF.DAT record and turns file sizes into points
 * at the rate found there.
 */
#include "store/host_settings.h"

#include <vector>

#include "platform/checked_file.h"
#include "store/text.h"

namespace qfx {

HostSettings DecodeHostSettings(const uint8_t* record) {
  HostSettings settings;
  // The prefixes have no room of their own; their length byte is taken as is.
  settings.data_path = DecodeText(record + HostSettings::kDataPathOffset, 255);
  settings.dir_path = DecodeText(record + HostSettings::kDirPathOffset, 255);
  settings.kb_per_point = record[HostSettings::kKbPerPointOffset];
  return settings;
}

HostSettings LoadHostSettings(DiskInterface& disk, OpenMode mode) {
  std::vector<uint8_t> record(HostSettings::kRecordSize);
  CheckedFile file(disk, "QF.DAT", mode);
  file.ReadExact(0, record.data(), record.size());
  file.Close();
  return DecodeHostSettings(record.data());
}

int32_t PointsFor(int32_t size, uint8_t kb_per_point) {
  // Both divisions drop the remainder: 5000000 bytes at rate 10 give 4882, then 488. Anything
  // under 1024 bytes gives 0.
  return size / 1024 / (kb_per_point == 0 ? 1 : static_cast<int32_t>(kb_per_point));
}

}  // namespace qfx
