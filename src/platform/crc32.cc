#include "platform/crc32.h"

#include <zlib.h>

#include <climits>
#include <vector>

#include "platform/checked_file.h"
#include "platform/interrupt.h"

namespace qfx {

uint32_t Crc32Update(uint32_t crc, const void* data, size_t n) {
  const Bytef* bytes = static_cast<const Bytef*>(data);
  // zlib counts in uInt.
  while (n > 0) {
    uInt piece = n > UINT_MAX ? UINT_MAX : static_cast<uInt>(n);
    crc = static_cast<uint32_t>(::crc32(crc, bytes, piece));
    bytes += piece;
    n -= piece;
  }
  return crc;
}

uint32_t FileCrc32(DiskInterface& disk, const std::string& path) {
  constexpr size_t kPiece = 256 * 1024;
  CheckedFile file(disk, path, OpenMode::kRead);
  std::vector<char> buffer(kPiece);
  uint32_t crc = 0;
  int64_t at = 0;
  for (;;) {
    size_t got = file.ReadSome(at, buffer.data(), buffer.size());
    if (got == 0) break;
    crc = Crc32Update(crc, buffer.data(), got);
    at += static_cast<int64_t>(got);
    // A file of gigabytes is no reason to let a signal wait.
    CheckInterrupt();
  }
  file.Close();
  return crc;
}

}  // namespace qfx
