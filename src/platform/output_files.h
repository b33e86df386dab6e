#ifndef QFX_PLATFORM_OUTPUT_FILES_H_
#define QFX_PLATFORM_OUTPUT_FILES_H_

#include <string>
#include <string_view>

#include "platform/diagnostics.h"

namespace qfx {

// Files on the Linux side that are no board files: where an export goes.
// Their paths are Linux paths, taken as given, never DOS-translated.

// The absolute path of the current directory.
std::string WorkingDirectory();

// Every failure below ends the run with its DOS number, after a line on
// standard error with the path and the system's reason.

// Makes the directory `path` and any missing parent; an existing directory
// is fine. A failure is 3 for a parent that is no directory, else 5.
void MakeDirectories(const std::string& path, Diagnostics& diagnostics);

// What is at an output path now.
enum class ExistingOutput {
  kNone,   // nothing
  kOurs,   // a regular file that begins with the given header
  kOther,  // anything else: a link, a directory, a file of someone else's
};
ExistingOutput ExamineOutput(const std::string& path, std::string_view header);

// A file written whole under a temporary name beside `path` and renamed
// over it by Commit, so a reader (a web server) sees the old file or the
// new one, never half of one; the name is never followed as a link.
// Dropped without Commit, the temporary file is removed.
class ReplacementFile {
 public:
  ReplacementFile(std::string path, Diagnostics& diagnostics);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // A failed or short write is 101.
  void Write(std::string_view bytes);
  // Syncs, closes and renames; a failure is 101 (5 for the rename). After
  // a power cut the name holds the old file or the whole new one; which
  // one is settled once the directory is synced (SyncDirectoryOf), which a
  // caller that replaces several files does once, after the last.
  void Commit();
  const std::string& path() const { return path_; }

 private:
  [[noreturn]] void Failed(int code, std::string_view operation, int err);

  std::string path_;
  Diagnostics& diagnostics_;
  std::string temp_path_;
  int fd_ = -1;
};

// Makes durable the entries of the directory holding `path` (the renames
// of replaced files); a failure is 101.
void SyncDirectoryOf(const std::string& path, Diagnostics& diagnostics);

}  // namespace qfx

#endif
