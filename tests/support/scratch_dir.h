#ifndef QFX_TESTS_SUPPORT_SCRATCH_DIR_H_
#define QFX_TESTS_SUPPORT_SCRATCH_DIR_H_

#include <string>

#include "platform/private_temp_dir.h"

namespace qfx {

// A fresh directory under TMPDIR (or /tmp), removed with everything in it
// (read-only parts included) when the object goes away.
class ScratchDir : public PrivateTempDir {
 public:
  ScratchDir();
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path() + "/" + relative; }
  // Makes a directory (and its parents) below path().
  std::string MakeDir(const std::string& relative) const;
  // Copies everything below `dir` in here (a board to run on afresh).
  void CopyFrom(const std::string& dir) const;
};

// Changes the current directory for the lifetime of the object.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::string previous_;
};

}  // namespace qfx

#endif
