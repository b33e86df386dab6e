#ifndef QFX_PLATFORM_DOS_ERROR_H_
#define QFX_PLATFORM_DOS_ERROR_H_

namespace qfx {

// The DOS error numbers the board's tools report; 0 means success.
enum DosError : int {
  kDosOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kNotEnoughMemory = 8,
  kInvalidData = 13,
  kNotSameDevice = 17,  // a rename across file systems
  kGeneralFailure = 31,
  kFileExists = 80,
  kReadFault = 100,
  kWriteFault = 101,
};

// Maps the errno of a failed open, create or delete. ENOENT is 2 when the
// file's directory exists and 3 when it does not.
int DosErrorFromErrno(int err, bool directory_exists);

}  // namespace qfx

#endif
