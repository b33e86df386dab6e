// The scan board of qfx-bench-data: many small files, a few without records.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "scan_bench.h"
#include "support/board_builder.h"

namespace fs = std::filesystem;

namespace qfx::bench {

namespace {

// Every 32nd file has no record: spread over the whole directory.
bool Unrecorded(int n) { return n % 32 == 0 && n / 32 < kScanUnrecorded; }

// Seven padded digits make an 8.3 name, such as F0000031.BIN: 12 characters and the closing zero
// fit the 16-byte buffer.
std::string ScanName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "F%07d.BIN", n);
  return name;
}

// Makes a single write and takes a short one as a failure. The close comes first in the final
// test, so the descriptor is released even when the write failed.
void WriteSmall(const std::string& path, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::string bytes(size, 'x');
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (::close(fd) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteScanBoard(const std::string& data) {
  std::string dir = data + "/scan";
  std::string stamp = dir + "/SCAN-STAMP";
  if (board::FileExists(stamp) && board::ReadFile(stamp) == std::string(kScanStamp) + "\n") return;
  std::fprintf(stderr, "qfx-bench-data: writing the scan board under %s\n", dir.c_str());
  fs::remove_all(dir);
  // The empty entry is the board directory itself; missing parents are made along with it.
  for (const char* sub : {"", "/DATA", "/DIRS", "/FILES/SCAN", "/pristine"}) {
    fs::create_directories(dir + sub);
  }
  board::WriteFile(dir + "/QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
  board::WriteFile(dir + "/DATA/FBASES.DAT",
                   board::CatalogueBytes({{kScanArea, "Everything on the CD", "FILES\\SCAN\\"}}));
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", "");
  std::string records;
  for (int n = 0; n < kScanFiles; ++n) {
    std::string name = ScanName(n);
    // Sizes run from 16 to 495 bytes and repeat every 480 files: n = 13 gives 481 % 480 = 1, so 17
    // bytes.
    size_t size = 16 + static_cast<size_t>(n * 37 % 480);
    WriteSmall(dir + "/FILES/SCAN/" + name, size);
    // Files 0, 32, 64 and so on up to 31,968 get no record, which makes 1,000; file 32,000 has one
    // again.
    if (!Unrecorded(n)) {
      records += board::EntryBytes(board::MakeEntry(name, static_cast<int32_t>(size), "On disc"));
    }
  }
  board::WriteFile(dir + "/DIRS/SCAN.DIR", records);
  board::WriteFile(dir + "/pristine/SCAN.DIR", records);
  // Written last, after the old stamp went with the directory: a run that stops halfway leaves no
  // stamp, and the next call starts afresh.
  board::WriteFile(stamp, std::string(kScanStamp) + "\n");
}

}  // namespace qfx::bench
