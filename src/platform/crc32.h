#ifndef QFX_PLATFORM_CRC32_H_
#define QFX_PLATFORM_CRC32_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/disk.h"

namespace qfx {

// CRC-32 as ZIP and the file echoes take it, zlib's, linked in so that no
// run has to load a library for it. Fed piece by piece from 0.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t n);

// The CRC-32 of a whole file, read in large pieces; a failed open or read
// ends the run with its DOS error number.
uint32_t FileCrc32(DiskInterface& disk, const std::string& path);

// The same for a file opened in `mode`, whose open may fail: returns its
// DOS error number, 0 when it opened. A failed read still ends the run.
int FileCrc32(DiskInterface& disk, const std::string& path, OpenMode mode, uint32_t* crc);

}  // namespace qfx

#endif
