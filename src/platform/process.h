#ifndef QFX_PLATFORM_PROCESS_H_
#define QFX_PLATFORM_PROCESS_H_

#include <string>
#include <vector>

namespace qfx {

// Starts argv[0] (searched on PATH) with the given arguments, never through
// a shell, in working_dir, with standard input, output and error on
// /dev/null, and waits for it. Returns its exit status, or -1 when it could
// not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& argv, const std::string& working_dir);

// A private directory made under TMPDIR (or /tmp) and removed with all it
// holds when the object goes away.
class PrivateTempDir {
 public:
  PrivateTempDir();
  ~PrivateTempDir();
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qfx

#endif
