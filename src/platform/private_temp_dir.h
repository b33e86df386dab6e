#ifndef QFX_PLATFORM_PRIVATE_TEMP_DIR_H_
#define QFX_PLATFORM_PRIVATE_TEMP_DIR_H_

#include <string>

namespace qfx {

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
