#ifndef QFX_TESTS_SUPPORT_SCRATCH_DIR_H_
#define QFX_TESTS_SUPPORT_SCRATCH_DIR_H_

#include <string>

namespace qfx {

// A fresh directory under TMPDIR (or /tmp), removed with everything in it
// when the object goes away.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  // Makes a directory (and its parents) below path().
  std::string MakeDir(const std::string& relative) const;

 private:
  std::string path_;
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
