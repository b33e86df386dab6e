/*
 * Raises the errors that end a run and words them for people. Fail and FailBecause throw a
 * RunError, the second with its detail already set. RunErrorText, with RunErrorLine on top of it,
 * gives the numbered line, while FailureDetail picks the fullest explanation it can from the error
 * and the disk.
 */
#include "platform/run_error.h"

#include <cstdio>

#include "platform/dos_error.h"

namespace qfx {

void Fail(int code, std::string_view operation, std::string_view file) {
  throw RunError(code, operation, file);
}

void FailBecause(int code, std::string_view operation, std::string_view file, std::string reason) {
  throw RunError(code, operation, file).WithDetail(std::move(reason));
}

std::string RunErrorText(const RunError& error) {
  // Pads to three digits, so code 5 reads "005"; sixteen bytes hold the longest 32-bit int with
  // its sign and terminator.
  char number[16];
  std::snprintf(number, sizeof number, "%03d", error.code());
  return "Runtime error " + std::string(number) + " at " + error.place() + ".";
}

std::string RunErrorLine(const RunError& error) { return RunErrorText(error) + "\r\n"; }

std::string_view DosErrorWords(int code) {
  switch (code) {
    case kFileNotFound: return "file not found";
    case kPathNotFound: return "path not found";
    case kTooManyOpenFiles: return "too many open files";
    case kAccessDenied: return "access denied";
    case kInvalidData: return "invalid data";
    case kReadFault: return "read failed, or the file ended before the bytes asked";
    case kWriteFault: return "write failed";
    default: return "failed";
  }
}

std::string FailureDetail(const RunError& error, DiskInterface& disk) {
  if (!error.detail().empty()) return error.detail();
  std::optional<DiskFailure> noted = disk.LastFailure();
  // The disk keeps just its latest failure, which may concern another file, so it counts only when
  // the names match.
  if (noted && noted->dos_path == error.file() && !error.file().empty()) {
    if (noted->unmapped_drive != 0) {
      std::string drive(1, noted->unmapped_drive);
      return "drive " + drive + ": is not mapped: set QFX_DRIVE_" + drive;
    }
    return error.place() + " (" + noted->native_path + "): " + noted->reason;
  }
  std::string line = error.place();
  if (!error.file().empty()) {
    // On a RealDisk, MappedPath doesn't throw for an unmapped drive, so wording one error can't
    // raise a second.
    if (std::optional<std::string> host = disk.MappedPath(error.file())) line += " (" + *host + ")";
  }
  line += ": ";
  line += DosErrorWords(error.code());
  return line;
}

}  // namespace qfx
