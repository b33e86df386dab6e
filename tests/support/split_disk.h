#ifndef QFX_TESTS_SUPPORT_SPLIT_DISK_H_
#define QFX_TESTS_SUPPORT_SPLIT_DISK_H_

#include <filesystem>
#include <string>

#include "platform/dos_error.h"
#include "support/forwarding_disk.h"

namespace qfx {
namespace testkit {

// A disk on which no rename crosses a directory (17), as if each directory
// were a file system of its own: moves take the copying road.
class SplitDisk : public ForwardingDisk {
 public:
  using ForwardingDisk::ForwardingDisk;
  int Rename(const std::string& from, const std::string& to) override {
    namespace fs = std::filesystem;
    if (fs::path(from).parent_path() != fs::path(to).parent_path()) return kNotSameDevice;
    return inner_.Rename(from, to);
  }
};

}  // namespace testkit
}  // namespace qfx

#endif
