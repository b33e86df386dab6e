/*
 * Gives the fuzz targets one temporary directory per process and a way to fill files in it. The
 * first ScratchDir call creates and enters the directory and registers its removal; later calls
 * return the same path.
 */
#include "fuzz_scratch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "fuzz_check.h"

namespace qfx_fuzz {

namespace {

std::string* made_dir = nullptr;

void RemoveScratch() {
  std::error_code ignored;
  if (made_dir != nullptr) std::filesystem::remove_all(*made_dir, ignored);
}

}  // namespace

const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qfx-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    FUZZ_CHECK(::chdir(pattern.c_str()) == 0);
    // A heap copy, because dir is destroyed before RemoveScratch runs: its construction finishes
    // after the atexit call.
    made_dir = new std::string(pattern);
    std::atexit(RemoveScratch);
    return pattern + "/";
  }();
  return dir;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered, so the loop resumes at done.
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    FUZZ_CHECK(put > 0);
    done += static_cast<size_t>(put);
  }
  FUZZ_CHECK(::close(fd) == 0);
}

}  // namespace qfx_fuzz
