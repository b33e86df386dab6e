#ifndef QFX_STORE_HOST_SETTINGS_H_
#define QFX_STORE_HOST_SETTINGS_H_

#include <cstdint>
#include <string>

#include "platform/disk.h"

namespace qfx {

// The three fields of QF.DAT this tool uses; the rest belongs to the host.
struct HostSettings {
  std::string data_path;     // prefix of FBASES.DAT and VERBOSE.DAT
  std::string dir_path;      // prefix of the area directory files
  uint8_t kb_per_point = 1;  // as stored; see PointsFor

  static constexpr size_t kRecordSize = 6144;
  static constexpr size_t kDataPathOffset = 4224;
  static constexpr size_t kDirPathOffset = 4377;
  static constexpr size_t kKbPerPointOffset = 5161;
};

HostSettings DecodeHostSettings(const uint8_t* record);

// Reads QF.DAT in the current directory, opened for reading and writing as
// the board's tools do, or for reading only where a command needs no more.
HostSettings LoadHostSettings(DiskInterface& disk, OpenMode mode = OpenMode::kReadWrite);

// A file's points: whole kilobytes divided by kb_per_point, where a rate
// of 0 counts as 1 rather than dividing by zero.
int32_t PointsFor(int32_t size, uint8_t kb_per_point);

}  // namespace qfx

#endif
