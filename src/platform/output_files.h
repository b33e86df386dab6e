#ifndef QFX_PLATFORM_OUTPUT_FILES_H_
#define QFX_PLATFORM_OUTPUT_FILES_H_

#include <string>
#include <string_view>

#include "platform/console.h"

namespace qfx {

// Files on the Linux side that are no board files: where an export goes.
// Their paths are Linux paths, taken as given, never DOS-translated.

// The absolute path of the current directory.
std::string WorkingDirectory();

// Makes the directory `path` and any missing parent; an existing directory
// is fine. A failure ends the run (3 for a parent that is no directory, 5
// otherwise).
void MakeDirectories(const std::string& path);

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
class ReplacementFile : public OutputSink {
 public:
  explicit ReplacementFile(std::string path);
  ~ReplacementFile() override;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool Write(const char* data, size_t n) override;
  // Syncs, closes and renames; a failure ends the run with 101.
  void Commit();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
};

}  // namespace qfx

#endif
