/*
 * Takes a DOS path to an entry on a case-sensitive Linux disk in two steps. MapDosPath works on
 * the text alone, swapping the drive for its directory and turning the separators; ResolveCase
 * then looks at the disk, component by component, for entries that differ only in case. The name
 * helpers join pieces and reject names that would lead out of a directory.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/ascii.h"

namespace qfx {

namespace {

constexpr size_t kMaxDosPath = 255;

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `dir` equal to `name` ignoring case, first in byte order.
std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.empty() ? "." : dir.c_str()),
                                             ::closedir);
  if (!handle) return std::nullopt;
  std::optional<std::string> best;
  while (struct dirent* entry = ::readdir(handle.get())) {
    std::string_view candidate(entry->d_name);
    if (!EqualsIgnoringAsciiCase(candidate, name)) continue;
    // readdir may reuse its entry on the next call, so the best name so far is kept as a copy.
    if (!best || candidate < *best) best = std::string(candidate);
  }
  return best;
}

}  // namespace

// No separator is put in, so the prefix has to bring its own. Pieces of 200 and 100 bytes give the
// first 255 of the 300.
std::string JoinDosPath(std::string_view prefix, std::string_view name) {
  std::string joined;
  joined.reserve(prefix.size() + name.size());
  joined.append(prefix);
  joined.append(name);
  if (joined.size() > kMaxDosPath) joined.resize(kMaxDosPath);
  return joined;
}

bool IsUnsafeDataName(std::string_view name) {
  if (name == "." || name == "..") return true;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':') return true;
  }
  return false;
}

DriveMap EnvironmentDriveMap() {
  return [](char letter) -> std::optional<std::string> {
    std::string variable = "QFX_DRIVE_";
    variable += letter;
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

// With C mapped to /srv/c, "c:FOO\BAR" looks up 'C', leaves "FOO\BAR", gains a "/" and becomes
// "/srv/c/FOO/BAR".
std::optional<std::string> MapDosPath(std::string_view dos_path, const DriveMap& drives) {
  std::string path;
  if (dos_path.size() >= 2 && dos_path[1] == ':' && IsAsciiLetter(dos_path[0])) {
    char letter = AsciiUpper(dos_path[0]);
    std::optional<std::string> root = drives ? drives(letter) : std::nullopt;
    if (!root) return std::nullopt;
    path = *root;
    dos_path.remove_prefix(2);
    // "C:FOO" means "C:\FOO".
    if (dos_path.empty() || (dos_path[0] != '\\' && dos_path[0] != '/')) path += '/';
  }
  // Only what follows the root is converted; a backslash in the mapped directory's own name is
  // left alone.
  size_t start = path.size();
  path.append(dos_path);
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(start), path.end(), '\\', '/');
  return path;
}

// If /data holds only "Files", and that holds "Readme.txt", then "/data/FILES/README.TXT" resolves
// to "/data/Files/Readme.txt".
ResolvedPath ResolveCase(const std::string& native_path) {
  if (Exists(native_path)) return {ResolvedPath::kFound, native_path};

  // Walk the components, resolving each one that is not there as written.
  std::string resolved;
  size_t pos = 0;
  if (!native_path.empty() && native_path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos <= native_path.size()) {
    size_t slash = native_path.find('/', pos);
    bool last = slash == std::string::npos;
    std::string component = native_path.substr(pos, last ? std::string::npos : slash - pos);
    // Going one past the size ends the loop after the last component.
    pos = last ? native_path.size() + 1 : slash + 1;

    // Empty and dot components have no case to resolve and are copied through.
    if (component.empty() || component == "." || component == "..") {
      if (!component.empty()) resolved += component;
      if (!last) resolved += '/';
      continue;
    }
    std::string dir = resolved;
    std::string candidate = resolved + component;
    if (!Exists(candidate)) {
      std::optional<std::string> match = FindIgnoringCase(dir, component);
      if (!match) {
        // An empty dir is the current directory. Only a missing last component in a real directory
        // counts as a missing file; anything earlier is a missing path.
        bool dir_ok = dir.empty() || IsDirectory(dir);
        if (last && dir_ok) return {ResolvedPath::kFileMissing, candidate};
        return {ResolvedPath::kPathMissing, candidate};
      }
      candidate = resolved + *match;
    }
    resolved = candidate;
    if (!last) {
      if (!IsDirectory(resolved)) return {ResolvedPath::kPathMissing, resolved};
      resolved += '/';
    }
  }
  return {ResolvedPath::kFound, resolved};
}

}  // namespace qfx
