#ifndef QFX_ARCHIVE_RAR_HEADERS_H_
#define QFX_ARCHIVE_RAR_HEADERS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/crc32.h"
#include "platform/disk.h"

namespace qfx {

// Walks the block headers of a RAR archive of versions 1.5 to 4 (the
// "Rar!" mark at its start) to the first file header whose name, folders
// joined by "\" or "/", is `wanted` at the root (see IsMemberName), and
// gives the CRC-32 its header declares for the unpacked data. libarchive
// does not check it for these archives. nullopt when there is no such
// header, when the walk meets a damaged or truncated header first, or when
// the member is split over volumes.
std::optional<uint32_t> FindRarMemberCrc(File& file, std::string_view wanted);

}  // namespace qfx

#endif
