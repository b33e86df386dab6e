// qfx-bench-sync SRC DST: what replacing a site's files costs the disk
// alone. Each file of SRC is written to DST under a temporary name,
// synced (fdatasync), and renamed into place; DST is synced once after.
// The floor under qfx export --format=html, which must do the same.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The file's bytes as they lie in the page cache, not copied: the time
// is the writing's.
bool Map(const std::string& path, std::string_view* bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  void* at = ok && st.st_size > 0
                 ? ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                 : nullptr;
  ::close(fd);
  if (at == MAP_FAILED) return false;
  *bytes = std::string_view(static_cast<const char*>(at), ok ? static_cast<size_t>(st.st_size) : 0);
  return ok;
}

bool Replace(const std::string& path, std::string_view bytes) {
  std::string temp = path + ".floor";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  bool ok = done == bytes.size() && ::fdatasync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok && ::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qfx-bench-sync SRC DST\n");
    return 2;
  }
  std::string from = argv[1];
  std::string to = argv[2];
  ::mkdir(to.c_str(), 0755);
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(from.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string_view> contents(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (!Map(from + "/" + names[i], &contents[i])) {
      std::fprintf(stderr, "qfx-bench-sync: cannot read %s/%s\n", from.c_str(), names[i].c_str());
      return 1;
    }
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (!Replace(to + "/" + names[i], contents[i])) {
      std::fprintf(stderr, "qfx-bench-sync: cannot write %s/%s\n", to.c_str(), names[i].c_str());
      return 1;
    }
  }
  int dir = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) return 1;
  ::close(dir);
  return 0;
}
