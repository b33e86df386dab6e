#ifndef QFX_TESTS_SUPPORT_RECORD_CHECKS_H_
#define QFX_TESTS_SUPPORT_RECORD_CHECKS_H_

// Helpers for tests of the passes that rewrite directory records: file
// dates, raw record bytes and the small board.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/file_entry.h"
#include "support/board_builder.h"
#include "support/run_helpers.h"

namespace qfx {
namespace testkit {

// Byte offsets of the fields of a directory record.
namespace at {
inline constexpr size_t kName = 0;
inline constexpr size_t kFlags = 13;
inline constexpr size_t kDescription = 14;
inline constexpr size_t kSize = 75;
inline constexpr size_t kVerboseOffset = 79;
inline constexpr size_t kPoints = 83;
inline constexpr size_t kDownloads = 87;
inline constexpr size_t kEndDay = 91;
inline constexpr size_t kAddedDay = 95;
inline constexpr size_t kUploaderNumber = 99;
inline constexpr size_t kUploaderName = 103;
inline constexpr size_t kFileDay = 139;
inline constexpr size_t kVerboseLength = 143;
inline constexpr size_t kReserved = 145;
}  // namespace at

// Sets TZ for its lifetime, so local dates of file stamps are known.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (had_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

// Seconds since the epoch of a UTC date and time.
inline time_t UtcTime(int year, int month, int day, int hour = 12, int minute = 0) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return ::timegm(&t);
}

inline void SetModTime(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::runtime_error("utimensat " + path);
}

inline struct timespec ModTime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat " + path);
  return st.st_mtim;
}

inline bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Little-endian 32-bit value at `offset` of raw bytes.
inline void Poke32(std::string& bytes, size_t offset, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    bytes[offset + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void Poke16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// A text field as a fresh store writes it: length byte, text, zeros.
inline void PokeText(std::string& bytes, size_t offset, size_t room, const std::string& text) {
  bytes[offset] = static_cast<char>(text.size());
  for (size_t i = 0; i < room; ++i) bytes[offset + 1 + i] = i < text.size() ? text[i] : '\0';
}

// Equal bytes, or which record and byte differ first.
inline ::testing::AssertionResult SameRecords(const std::string& actual,
                                              const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "file holds " << actual.size() << " bytes, expected " << expected.size();
  }
  size_t i = 0;
  while (actual[i] == expected[i]) ++i;
  return ::testing::AssertionFailure()
         << "record " << i / FileEntry::kSize << " differs first at byte " << i % FileEntry::kSize
         << ": " << static_cast<int>(static_cast<uint8_t>(actual[i])) << ", expected "
         << static_cast<int>(static_cast<uint8_t>(expected[i]));
}

// A small board in a temporary directory: QF.DAT (data in DATA\, directory
// files in DIRS\), the areas GAMES, UTILS and LONGAREA with their file
// directories under FILES\, and VERBOSE.DAT holding kDoomText at 0.
class SmallBoard {
 public:
  static constexpr const char* kDoomText = "Doom v1.2\rNine levels\r";

  explicit SmallBoard(uint8_t kb_per_point = 2) {
    board::WriteBoardFrame(dir.path(),
                           {
                               {"GAMES", "Games and Amusements", "FILES\\GAMES\\"},
                               {"UTILS", "Disk Utilities", "FILES\\UTILS\\"},
                               {"LONGAREA", "A Long Named Area", "FILES\\LONG\\"},
                           },
                           kb_per_point);
    board::WriteFile(dir / "DATA/VERBOSE.DAT", kDoomText);
  }

  void SetKbPerPoint(uint8_t kb_per_point) {
    board::WriteFile(dir / "QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", kb_per_point));
  }

  std::string DirPath(const std::string& area) const { return dir / ("DIRS/" + area + ".DIR"); }
  void WriteDir(const std::string& area, const std::string& bytes) const {
    board::WriteFile(DirPath(area), bytes);
  }
  void WriteDir(const std::string& area, const std::vector<FileEntry>& entries) const {
    WriteDir(area, board::DirectoryBytes(entries));
  }
  std::string ReadDir(const std::string& area) const { return board::ReadFile(DirPath(area)); }

  // A file of `size` bytes (sparse, so large ones cost nothing) in an
  // area's file directory (FILES/<sub>/), modified at `when`.
  std::string PutFile(const std::string& sub, const std::string& name, uint64_t size,
                      time_t when) const {
    std::string path = dir / ("FILES/" + sub + "/" + name);
    board::WriteFile(path, "");
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
      throw std::runtime_error("truncate " + path);
    SetModTime(path, when);
    return path;
  }

  TempDir dir;
};

// The texts refresh writes around the records of the small board's GAMES.
inline const std::string kRule = std::string(70, '-');
inline const std::string kAnnounceHeader = "QFX v0.42 processed these file(s).\r\n";
inline const std::string kGamesSection =
    "\r\nGames and Amusements has been refreshed.\r\n" + kRule + "\r\n\r\n";
inline const std::string kSectionEnd = kRule + "\r\n\r\n";
inline const std::string kGamesProgress = "GAMES FILES\\GAMES\\ - ";

// The small board's DOOM12.ZIP: present, with kDoomText as its long description.
inline FileEntry Doom() {
  FileEntry e = board::MakeEntry("DOOM12.ZIP", 2109342, "Doom shareware");
  e.flags.Add(Flag::kHatched);
  e.verbose_offset = 0;
  e.verbose_length = static_cast<uint16_t>(std::strlen(SmallBoard::kDoomText));
  e.downloads = 57;
  return e;
}

// A record of the small board's GAMES whose file is not there.
inline FileEntry Tetris() { return board::MakeEntry("TETRIS.ARJ", 48211, "Falling blocks"); }

}  // namespace testkit
}  // namespace qfx

#endif
