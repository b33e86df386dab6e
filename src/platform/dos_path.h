#ifndef QFX_PLATFORM_DOS_PATH_H_
#define QFX_PLATFORM_DOS_PATH_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qfx {

// Joins two DOS path pieces as the host does: plain concatenation, cut at 255.
std::string JoinDosPath(std::string_view prefix, std::string_view name);

// True when a name taken from data (a FILES.BBS line, a record's name) could
// leave its directory: it holds "/", "\" or ":", or is "." or "..".
bool IsUnsafeDataName(std::string_view name);

// Looks up QFX_DRIVE_<LETTER>; nullopt when the drive is not mapped.
using DriveMap = std::function<std::optional<std::string>(char letter)>;
DriveMap EnvironmentDriveMap();

// Turns a DOS path into a Linux path: backslashes become "/", a leading drive
// is replaced by its mapped directory. Case is not resolved here.
// Returns nullopt for a drive without a mapping.
std::optional<std::string> MapDosPath(std::string_view dos_path, const DriveMap& drives);

// Outcome of finding a Linux path's entries regardless of case.
struct ResolvedPath {
  enum Status { kFound, kFileMissing, kPathMissing };
  Status status;
  // For kFound the existing entry; for kFileMissing the path with every
  // directory resolved and the last component as written.
  std::string path;
};

// Resolves each component: as written first, else the entry equal to it
// ignoring A-Z/a-z case, the first in byte order when there are several.
ResolvedPath ResolveCase(const std::string& native_path);

}  // namespace qfx

#endif
