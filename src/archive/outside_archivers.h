#ifndef QFX_ARCHIVE_OUTSIDE_ARCHIVERS_H_
#define QFX_ARCHIVE_OUTSIDE_ARCHIVERS_H_

#include <memory>
#include <string>

#include "archive/archive_reader.h"
#include "platform/disk.h"

namespace qfx {

// The description member of an ARJ archive, unpacked by Debian's arj in a
// private directory made for this one call and removed with the reader.
// qfx opens and checks the archive itself and hands arj that very file;
// arj runs under a wall-clock limit. nullptr, meaning no description,
// whenever anything is amiss: no such member (see FindArjDescription), one
// larger than kMaxMemberBytes, no arj, a damaged archive (arj's status), or
// anything but one plain file left in the private directory. What is amiss
// besides a missing member is warned of on `diagnostics` when one is given
// (a missing arj once a run).
std::unique_ptr<MemberReader> ExtractArjMember(DiskInterface& disk, const std::string& path,
                                               Diagnostics* diagnostics = nullptr);

// The description member of an ARC archive, unpacked by Debian's nomarch to
// a pipe, so that nothing is written to disk; the same rules.
std::unique_ptr<MemberReader> ExtractArcMember(DiskInterface& disk, const std::string& path,
                                               Diagnostics* diagnostics = nullptr);

// The archive's own test by its archiver (arj t, nomarch -t), on the file
// qfx opened, under the test's wall-clock limit. Not installed, or too
// slow: untested.
ArchiveTest TestArjArchive(DiskInterface& disk, const std::string& path);
ArchiveTest TestArcArchive(DiskInterface& disk, const std::string& path);

}  // namespace qfx

#endif
