#include "platform/crc32.h"

#include <zlib.h>

#include <climits>
#include <memory>

#include "platform/dos_error.h"
#include "platform/interrupt.h"
#include "platform/run_error.h"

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

int FileCrc32(DiskInterface& disk, const std::string& path, OpenMode mode, uint32_t* crc) {
  constexpr size_t kPiece = 128 * 1024;
  std::unique_ptr<File> file;
  int error = disk.Open(path, mode, &file);
  if (error != kDosOk) return error;
  // Not cleared first: every byte used is read.
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  *crc = 0;
  int64_t at = 0;
  for (;;) {
    size_t got = 0;
    error = file->Read(at, buffer.get(), kPiece, &got);
    if (error != kDosOk) Fail(error, "read", path);
    *crc = Crc32Update(*crc, buffer.get(), got);
    at += static_cast<int64_t>(got);
    // A short piece is the end.
    if (got < kPiece) break;
    // A file of gigabytes is no reason to let a signal wait.
    CheckInterrupt();
  }
  file->Close();
  return kDosOk;
}

uint32_t FileCrc32(DiskInterface& disk, const std::string& path) {
  uint32_t crc = 0;
  int error = FileCrc32(disk, path, OpenMode::kRead, &crc);
  if (error != kDosOk) Fail(error, "open", path);
  return crc;
}

}  // namespace qfx
