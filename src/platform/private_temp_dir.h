#ifndef QFX_PLATFORM_PRIVATE_TEMP_DIR_H_
#define QFX_PLATFORM_PRIVATE_TEMP_DIR_H_

#include <string>

namespace qfx {

// A private directory made under TMPDIR (or /tmp), named qfx-PID-XXXXXX
// after the process that owns it, and removed with all it holds when the
// object goes away. The first one a process makes first removes those
// whose owner is gone (killed outright, so it could not clean up).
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
