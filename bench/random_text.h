#ifndef QFX_BENCH_RANDOM_TEXT_H_
#define QFX_BENCH_RANDOM_TEXT_H_

// The bench boards' texts: made from a fixed seed, so every machine
// benchmarks the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ascii.h"

namespace qfx::bench {

// splitmix64: the same sequence everywhere, unlike the standard distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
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

}  // namespace qfx::bench

#endif
