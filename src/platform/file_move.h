#ifndef QFX_PLATFORM_FILE_MOVE_H_
#define QFX_PLATFORM_FILE_MOVE_H_

#include <string>

#include "platform/disk.h"

namespace qfx {

// Moves the file at `from` into another directory as `to`, over any file
// of that name: one rename where both lie on one file system. Across file
// systems a copy is made under a temporary name beside `to`, synced, given
// the original's date and renamed into place; that name is made durable,
// and only then is `from` removed. Either way, once the caller syncs the
// directory of `to` and then that of `from`, a power cut at any moment
// leaves the file at one of the names or at both, never at neither.
//
// Returns the rename's DOS error when nothing was moved (3: the directory
// of `to` is missing; 5: `from` is a symbolic link or no regular file); a
// failure of the copy ends the run, with `from` where it was.
//
// `to_free` tells that no file of that name is there in any case, as the
// caller has seen: no search for one is made (RenameToFreeName).
int MoveFile(DiskInterface& disk, const std::string& from, const std::string& to,
             bool to_free = false);

// The temporary name MoveFile copies to beside `to`.
std::string MoveCopyName(const std::string& to);

}  // namespace qfx

#endif
