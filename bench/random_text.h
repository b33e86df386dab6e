/*
 * Supplies seeded pseudo-random numbers, sentences made from a fixed word list, plausible record
 * fields and a plain file writer. The text and record helpers draw from the Random passed in and
 * advance it, so what a caller gets depends on the seed and on every draw made before. Adding,
 * dropping or reordering a draw therefore changes all that follows it, and the boards' stamps
 * should change with it.
 */
#ifndef QFX_BENCH_RANDOM_TEXT_H_
#define QFX_BENCH_RANDOM_TEXT_H_

// The bench boards' texts and record fields, made from a fixed seed, so
// every machine benchmarks the same bytes, and the writing of their files.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/ascii.h"
#include "store/day_number.h"
#include "store/file_entry.h"

namespace qfx::bench {

// splitmix64: the same sequence everywhere, unlike the standard distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // The state moves on by a fixed step and the result is mixed from a copy, so the mixing never
  // feeds back into the state. Unsigned overflow wraps by definition here and is part of the
  // algorithm.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // In [low, high].
  int Between(int low, int high) {
    return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1));
  }

 private:
  uint64_t state_;
};

// Words are picked by index modulo the count, so adding, removing or moving an entry changes the
// generated texts.
inline constexpr const char* kWords[] = {
    "the",     "utility", "shareware", "version",    "registered", "graphics", "VGA",
    "sound",   "support", "for",       "with",       "and",        "fast",     "new",
    "menu",    "driven",  "disk",      "file",       "manager",    "editor",   "text",
    "games",   "arcade",  "action",    "levels",     "players",    "modem",    "terminal",
    "program", "BBS",     "door",      "mail",       "reader",     "offline",  "QWK",
    "packer",  "archive", "viewer",    "GIF",        "PCX",        "printer",  "fonts",
    "DOS",     "Windows", "memory",    "EMS",        "XMS",        "mouse",    "keyboard",
    "macro",   "hard",    "drive",     "backup",     "restore",    "virus",    "scanner",
    "update",  "patch",   "upgrade",   "complete",   "source",     "code",     "Pascal",
    "C",       "library", "routines",  "database",   "spread",     "sheet",    "calendar",
    "clock",   "screen",  "saver",     "music",      "MOD",        "player",   "chess",
    "puzzle",  "maze",    "adventure", "strategy",   "simulator",  "flight",   "space",
    "shooter", "ANSI",    "art",       "collection", "docs",       "included", "requires",
    "386",     "486",     "EGA",       "colour",     "demo",
};
inline constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Words up to a length between low and high, never past high.
inline std::string Sentence(Random& random, int low, int high) {
  int target = random.Between(low, high);
  std::string text;
  while (static_cast<int>(text.size()) < target) {
    std::string word = kWords[random.Next() % kWordCount];
    size_t extra = text.empty() ? word.size() : word.size() + 1;
    // A word that would pass high ends the text if it has reached low, even short of the target.
    // Otherwise the word is cut to end at high: with low = high = 8, "driven" followed by "mouse"
    // becomes "driven m". The longest word has 10 letters, so cuts need high - low below 10.
    if (static_cast<int>(text.size() + extra) > high) {
      if (static_cast<int>(text.size()) >= low) break;
      word = word.substr(0, static_cast<size_t>(high) - text.size() - (text.empty() ? 0 : 1));
      extra = text.empty() ? word.size() : word.size() + 1;
    }
    if (!text.empty()) text += ' ';
    text += word;
  }
  if (!text.empty()) text[0] = AsciiUpper(text[0]);
  return text;
}

// A record's numbers, dates and flags as a board of the early nineties
// has them, its uploader one of `uploaders`.
template <size_t N>
void FillRecord(Random& random, const char* const (&uploaders)[N], FileEntry* entry) {
  // The size must be set before the call, since the points come from it: 3,000 bytes give 2.
  entry->points = entry->size / 1024;
  entry->downloads = random.Between(0, 900);
  entry->uploader_number = random.Between(1, 400);
  entry->uploader_name = uploaders[random.Next() % N];
  // Days stop at 28 so that every month has them, and the added day is never before the file's
  // own.
  entry->file_day =
      DayFromDate(random.Between(1, 12), random.Between(1, 28), random.Between(1989, 1994));
  entry->added_day = entry->file_day + random.Between(0, 90);
  entry->end_day = DayFromDate(12, 31, 1999);
  // Both flags cost a draw whether they are set or not, so the outcome does not shift the sequence
  // for later records.
  if (random.Next() % 4 == 0) entry->flags.Add(Flag::kHatched);
  if (random.Next() % 10 == 0) entry->flags.Add(Flag::kFree);
}

inline void WriteRaw(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped. Empty input
  // skips it and leaves an empty file.
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot write " + path);
    }
    done += static_cast<size_t>(put);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) throw std::runtime_error("cannot close " + path);
}

}  // namespace qfx::bench

#endif
