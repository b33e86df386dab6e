#ifndef QFX_ARCHIVE_ARCHIVE_HEADERS_H_
#define QFX_ARCHIVE_ARCHIVE_HEADERS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/disk.h"

namespace qfx {

// The description member as an archive's headers give it.
struct MemberHeader {
  std::string name;  // as stored, FILE_ID.DIZ in some case
  int64_t size = 0;  // its original size as declared
};

// Walks the headers of an ARJ or an ARC archive, in process and without
// unpacking anything, to the first member at the root named FILE_ID.DIZ.
// nullopt when there is none, when that member is not a plain file (a
// directory, a link, a device, a label) or is garbled, split over volumes,
// or lies past the end, and when a header before it is damaged. The
// outside archiver is then asked for that member alone.
std::optional<MemberHeader> FindArjDescription(File& file);
std::optional<MemberHeader> FindArcDescription(File& file);

}  // namespace qfx

#endif
