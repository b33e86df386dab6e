// The scan board of qfx-bench-data: many small files, a few without records.
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "random_text.h"
#include "scan_bench.h"
#include "support/board_builder.h"

namespace fs = std::filesystem;

namespace qfx::bench {

namespace {

// Every 32nd file has no record: spread over the whole directory.
bool Unrecorded(int n) { return n % 32 == 0 && n / 32 < kScanUnrecorded; }

// Zero-padded to a fixed width: 42 gives F0000042.BIN, twelve characters, which fit the buffer
// with their terminator.
std::string ScanName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "F%07d.BIN", n);
  return name;
}

}  // namespace

// The stamp's text decides whether the board is kept, so a change to what is written here needs a
// new kScanStamp, or old boards stay in use.
void WriteScanBoard(const std::string& data) {
  std::string dir = data + "/scan";
  std::string stamp = dir + "/SCAN-STAMP";
  if (board::FileExists(stamp) && board::ReadFile(stamp) == std::string(kScanStamp) + "\n") return;
  std::fprintf(stderr, "qfx-bench-data: writing the scan board under %s\n", dir.c_str());
  // Clears leftovers of an older or half-written board, whose extra files would spoil the count.
  fs::remove_all(dir);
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
    // Sizes run from 16 to 495 bytes: file 13 gives 481 % 480 = 1, so 17.
    size_t size = 16 + static_cast<size_t>(n * 37 % 480);
    WriteRaw(dir + "/FILES/SCAN/" + name, std::string(size, 'x'));
    // The file itself is written either way; files 0, 32, 64 up to 31968 get no record.
    if (!Unrecorded(n)) {
      records += board::EntryBytes(board::MakeEntry(name, static_cast<int32_t>(size), "On disc"));
    }
  }
  board::WriteFile(dir + "/DIRS/SCAN.DIR", records);
  board::WriteFile(dir + "/pristine/SCAN.DIR", records);
  // Written last, so a run that stops early leaves no stamp and the next one starts over.
  board::WriteFile(stamp, std::string(kScanStamp) + "\n");
}

}  // namespace qfx::bench
