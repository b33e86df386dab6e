#ifndef QFX_PLATFORM_OUTPUT_FILES_H_
#define QFX_PLATFORM_OUTPUT_FILES_H_

#include <cstddef>
#include <cstdint>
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
  // Starts writing what was written to the disk, without waiting for it:
  // a Commit later waits less. A file system that cannot is no failure.
  void StartWriteback();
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

// How many files a run may keep open at once beside its own few: a part
// of the process's limit, from 16 to 256.
size_t SpareOpenFiles();

// Makes durable the entries of the directory holding `path` (the renames
// of replaced files); a failure is 101.
void SyncDirectoryOf(const std::string& path, Diagnostics& diagnostics);

// A file given by the user to read (a stylesheet), opened at once so that a
// missing one stops the run before anything is written: 2, 3 or 5 as DOS
// would say (5 for anything but a regular file too), 100 for a failed read.
class InputFile {
 public:
  InputFile(std::string path, Diagnostics& diagnostics);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to n bytes; 0 at the end.
  size_t Read(char* buffer, size_t n);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  Diagnostics& diagnostics_;
  int fd_ = -1;
};

// Bytes put aside for later in a run (rows to sort before they are
// written): an unnamed file under TMPDIR (or /tmp) that no other program
// sees and that goes when it is closed or the process ends. Made on first
// use; a failure is 101 (100 reading).
class ScratchFile {
 public:
  explicit ScratchFile(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Where the bytes begin.
  int64_t Append(std::string_view bytes);
  // Exactly n bytes from offset, written before.
  void Read(int64_t offset, char* buffer, size_t n);

 private:
  void Open();

  Diagnostics& diagnostics_;
  std::string dir_;
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace qfx

#endif
