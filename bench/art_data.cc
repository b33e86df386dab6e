// The art board of qfx-bench-data: every text drawn in CP437 box
// characters and coloured with ANSI sequences, as a scene board's uploads
// are, so an export converts and strips in every line it writes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "export_bench.h"
#include "random_text.h"
#include "store/day_number.h"
#include "support/board_builder.h"

namespace fs = std::filesystem;

namespace qfx::bench {

namespace {

// A FILE_ID.DIZ is 45 columns wide: the frame and 43 inside it.
constexpr int kInside = 43;

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

std::string Padded(std::string text, int width) {
  text.resize(static_cast<size_t>(width), ' ');
  return text;
}

// A framed FILE_ID.DIZ of `lines` lines (3 to 6), every line in colour.
std::string ArtText(Random& random, int lines) {
  std::string text = "\x1B[1;34m\xC9" + Repeat('\xCD', kInside) + "\xBB\x1B[0m\r";
  for (int i = 0; i < lines - 2; ++i) {
    text += "\x1B[1;34m\xBA\x1B[1;37m " + Padded(Sentence(random, 25, kInside - 2), kInside - 2) +
            " \x1B[1;34m\xBA\x1B[0m\r";
  }
  text += "\x1B[1;34m\xC8" + Repeat('\xCD', kInside) + "\xBC\x1B[0m\r";
  return text;
}

// At most 60 bytes, escape sequences included.
std::string ArtDescription(Random& random) {
  return "\x1B[1;33m\xAF\xAF\x1B[0m " + Sentence(random, 20, 32) + " \x1B[1;33m\xAE\xAE\x1B[0m";
}

void WriteSmall(const std::string& path, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::string bytes(size, 'x');
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (::close(fd) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteArtBoard(const std::string& data) {
  std::string dir = data + "/art";
  std::string stamp = dir + "/ART-STAMP";
  if (board::FileExists(stamp) && board::ReadFile(stamp) == std::string(kArtStamp) + "\n") return;
  std::fprintf(stderr, "qfx-bench-data: writing the art board under %s\n", dir.c_str());
  fs::remove_all(dir);
  for (const char* sub : {"", "/DATA", "/DIRS", "/FILES/ART"}) fs::create_directories(dir + sub);
  board::WriteFile(dir + "/QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
  board::WriteFile(dir + "/DATA/FBASES.DAT",
                   board::CatalogueBytes({{kArtArea, "Art Scene Collection", "FILES\\ART\\"}}));
  Random random(1992);
  std::string verbose;
  std::string records;
  records.reserve(static_cast<size_t>(kArtRecords) * FileEntry::kSize);
  for (int n = 0; n < kArtRecords; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "ART%05d.ZIP", n);
    FileEntry entry = board::MakeEntry(name, random.Between(2000, 3000000), ArtDescription(random));
    entry.points = entry.size / 1024;
    entry.downloads = random.Between(0, 900);
    entry.uploader_number = random.Between(1, 400);
    entry.uploader_name = "Sysop";
    entry.file_day =
        DayFromDate(random.Between(1, 12), random.Between(1, 28), random.Between(1989, 1994));
    entry.added_day = entry.file_day + random.Between(0, 90);
    entry.end_day = DayFromDate(12, 31, 1999);
    if (random.Next() % 4 == 0) entry.flags.Add(Flag::kHatched);
    if (random.Next() % 10 == 0) entry.flags.Add(Flag::kFree);
    if (random.Next() % 40 == 0) entry.flags.Remove(Flag::kValidated);
    if (random.Next() % 60 == 0) entry.flags.Add(Flag::kOffline);
    std::string text = ArtText(random, random.Between(3, 6));
    entry.verbose_offset = static_cast<int32_t>(verbose.size());
    entry.verbose_length = static_cast<uint16_t>(text.size());
    verbose += text;
    records += board::EntryBytes(entry);
    // Most files are there, in lower case as a Linux copy keeps them.
    if (random.Next() % 50 != 0) {
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      WriteSmall(dir + "/FILES/ART/" + lower, static_cast<size_t>(random.Between(16, 200)));
    }
  }
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", verbose);
  board::WriteFile(dir + "/DIRS/ART.DIR", records);
  board::WriteFile(stamp, std::string(kArtStamp) + "\n");
}

}  // namespace qfx::bench
