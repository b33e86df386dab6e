#ifndef QFX_ARCHIVE_ARCHIVE_KIND_H_
#define QFX_ARCHIVE_ARCHIVE_KIND_H_

#include <memory>
#include <string>
#include <string_view>

#include "archive/archive_reader.h"
#include "platform/disk.h"

namespace qfx {

class Diagnostics;

enum class ArchiveKind { kNone, kZip, kLha, kArj, kArc, kOther };

// The board's way: the last three characters of the upper-cased path (ZIP,
// LHA or LZH, ARJ, ARC); anything else is no archive.
ArchiveKind KindByEnding(std::string_view path);

// What the file's first bytes say it is, whatever its name: the four DOS
// formats by their signatures, and kOther for RAR, 7z, CAB, ISO 9660, tar
// and the gzip, bzip2, xz and zstd streams a tar may be packed in. kNone
// for anything else, and when the file cannot be read.
ArchiveKind KindByContent(File& file);

// How a command tells an archive.
enum class Recognition { kByEnding, kByContent };

// The first regular member at the archive's root named `member` (FILE_ID.DIZ
// or DESC.SDI), read as the kind says: ZIP, LHA and kOther in process, ARJ
// and ARC by their outside archivers, which know FILE_ID.DIZ only. nullptr
// for no such member, and whenever anything is amiss (see
// OpenArchiveMember, ExtractArjMember).
// What is amiss besides a missing member is warned of on `diagnostics`
// when one is given.
std::unique_ptr<MemberReader> OpenKindMember(DiskInterface& disk, const std::string& path,
                                             ArchiveKind kind, std::string_view member = kFileIdDiz,
                                             Diagnostics* diagnostics = nullptr);

// The kind of the archive at `path` as `how` tells it; kNone when it is
// missing or unreadable.
ArchiveKind RecogniseArchive(DiskInterface& disk, const std::string& path, Recognition how);

// The archive's own test, as its kind reads it: ZIP, LHA and kOther in
// process, every member's data through its checksum; ARJ and ARC by their
// archivers' test commands. kNone passes: it is no archive.
ArchiveTest TestArchive(DiskInterface& disk, const std::string& path, ArchiveKind kind);

// RecogniseArchive, then OpenKindMember.
std::unique_ptr<MemberReader> OpenDescriptionMember(DiskInterface& disk, const std::string& path,
                                                    Recognition how,
                                                    std::string_view member = kFileIdDiz,
                                                    Diagnostics* diagnostics = nullptr);

}  // namespace qfx

#endif
