// The toss board of qfx-bench-data: 1,000 ZIPs that arrived by file echo.
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include "support/board_builder.h"
#include "toss_bench.h"
#include "zip_writer.h"

namespace fs = std::filesystem;

namespace qfx::bench {

namespace {

// Pads n with zeros to five digits, so 7 gives ECH00007: eight characters, the most a DOS base
// name holds.
std::string Stem(int n) {
  char stem[16];
  std::snprintf(stem, sizeof stem, "ECH%05d", n);
  return stem;
}

// Bytes that do not pack to nothing, the same on every machine.
std::string Filler(uint32_t seed, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    // Unsigned arithmetic wraps at 32 bits, which makes the sequence the same everywhere. The
    // character comes from the top byte because the low bits of such a generator repeat soon. Seed
    // 0 becomes 1013904223, whose top byte is 60, so the first character is ' ' + 60, a backslash.
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(' ' + (seed >> 24) % 95);
  }
  return bytes;
}

std::string TicText(const std::string& stem, const std::string& zip) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(zip.data()), static_cast<uInt>(zip.size()));
  char crc_text[16];
  std::snprintf(crc_text, sizeof crc_text, "%08lX", crc);
  return "Area BENCH_ECHO\r\nFile " + stem + ".ZIP\r\nDesc The echo's file " + stem +
         "\r\nFrom 2:280/464\r\nOrigin 2:280/464\r\nCrc " + crc_text + "\r\nSize " +
         std::to_string(zip.size()) + "\r\nPath 2:280/464 1700000000\r\nSeenby 2:280/464\r\n";
}

}  // namespace

void WriteTossBoard(const std::string& data) {
  std::string dir = data + "/toss";
  std::string stamp = dir + "/TOSS-STAMP";
  // The stamp is written last, so a run that stopped halfway leaves none and the next one clears
  // the directory and starts again. A stamp with other text also forces a rebuild.
  if (board::FileExists(stamp) && board::ReadFile(stamp) == std::string(kTossStamp) + "\n") return;
  std::fprintf(stderr, "qfx-bench-data: writing the toss board under %s\n", dir.c_str());
  fs::remove_all(dir);
  for (const char* sub : {"", "/DATA", "/DIRS", "/FILES/ECHO", "/IN", "/pristine/IN"})
    fs::create_directories(dir + sub);
  board::WriteFile(dir + "/QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
  board::WriteFile(dir + "/DATA/FBASES.DAT",
                   board::CatalogueBytes({{kTossArea, "Files from the echoes", "FILES\\ECHO\\"}}));
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", "");
  board::WriteFile(dir + "/DIRS/ECHO.DIR", "");
  board::WriteFile(dir + "/QFX-TIC.CFG", "INBOUND IN\r\nAREA BENCH_ECHO ECHO 1 Sysop\r\n");
  std::string bbs;
  for (int n = 0; n < kTossFiles; ++n) {
    std::string stem = Stem(n);
    std::string path = dir + "/pristine/IN/" + stem + ".ZIP";
    {
      ZipWriter zip(path);
      zip.Add("FILE_ID.DIZ", stem + " - a file of the echo\r\nFor the benchmark\r\n");
      // Sizes cycle through seven steps from 4000 to 10000 bytes: n = 9 gives 4000 + 2 * 1000 =
      // 6000.
      zip.Add("PROGRAM.EXE",
              Filler(static_cast<uint32_t>(n), 4000 + static_cast<size_t>(n % 7) * 1000));
      // Closing writes the ZIP's central directory. It must come before the file is read back
      // below, or Crc and Size would describe an unfinished archive.
      zip.Close();
    }
    board::WriteFile(dir + "/pristine/IN/" + stem + ".TIC", TicText(stem, board::ReadFile(path)));
    std::string line = stem + ".ZIP";
    // ECH00007.ZIP has 12 characters, so two blanks part it from the description.
    line.resize(14, ' ');
    bbs += line + "The echo's file " + stem + "\r\n";
  }
  board::WriteFile(dir + "/pristine/FILES.BBS", bbs);
  board::WriteFile(dir + "/pristine/EMPTY", "");
  board::WriteFile(stamp, std::string(kTossStamp) + "\n");
}

}  // namespace qfx::bench
