// The art board of qfx-bench-data: every text drawn in CP437 box
// characters and coloured with ANSI sequences, as a scene board's uploads
// are, so an export converts and strips in every line it writes.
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
    static constexpr const char* kUploaders[] = {"Sysop", "Ansi Lord", "Block Head"};
    FillRecord(random, kUploaders, &entry);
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
      WriteRaw(dir + "/FILES/ART/" + lower,
               std::string(static_cast<size_t>(random.Between(16, 200)), 'x'));
    }
  }
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", verbose);
  board::WriteFile(dir + "/DIRS/ART.DIR", records);
  board::WriteFile(stamp, std::string(kArtStamp) + "\n");
}

}  // namespace qfx::bench
