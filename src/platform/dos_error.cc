/*
 * Folds errno values into the few DOS codes; whatever has no case of its own, ENOSPC say, comes
 * out as 5.
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace qfx {

int DosErrorFromErrno(int err, bool directory_exists) {
  switch (err) {
    case ENOENT: return directory_exists ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EXDEV: return kNotSameDevice;
    case EEXIST: return kFileExists;
    default: return kAccessDenied;
  }
}

}  // namespace qfx
