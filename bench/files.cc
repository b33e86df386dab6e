/*
 * Answers questions about files that a benchmark run left behind: size, records, equality and
 * contained text. Missing files are reported through the return value, not by an exception, so
 * callers can test for a file that should be gone. Contents are read in pieces or by record or
 * line, and nothing is kept between calls.
 */
#include "files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace qfx::bench {

int64_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Opens the file anew for each call. A record cut short at the end fails the read and gives
// nullopt, like one past the end.
std::optional<FileEntry> EntryAt(const std::string& path, int64_t n) {
  std::ifstream in(path, std::ios::binary);
  uint8_t record[FileEntry::kSize];
  in.seekg(n * static_cast<int64_t>(FileEntry::kSize));
  if (!in.read(reinterpret_cast<char*>(record), sizeof record)) return std::nullopt;
  FileEntry entry;
  DecodeFileEntry(record, &entry);
  return entry;
}

int64_t EntryCount(const std::string& path) {
  int64_t size = SizeOf(path);
  return size < 0 ? 0 : size / static_cast<int64_t>(FileEntry::kSize);
}

// Two files that cannot be opened do not count as equal.
bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary);
  std::ifstream y(b, std::ios::binary);
  if (!x || !y) return false;
  std::vector<char> p(64 * 1024);
  std::vector<char> q(64 * 1024);
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    // Unequal counts mean that one file ended earlier. Testing this first also keeps the
    // comparison below within what both reads delivered.
    if (x.gcount() != y.gcount()) return false;
    if (!std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
    if (x.gcount() == 0) return true;
  }
}

bool FileContains(const std::string& path, const std::string& needle) {
  std::ifstream in(path, std::ios::binary);
  std::string window;
  std::vector<char> piece(64 * 1024);
  // The last piece is usually short, which makes read fail although bytes arrived; gcount keeps
  // them from being lost.
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    window.append(piece.data(), static_cast<size_t>(in.gcount()));
    if (window.find(needle) != std::string::npos) return true;
    // Keeps the tail, so a match split between two pieces is still found: for a needle of 5 bytes
    // the last 5 stay in front of the next piece.
    if (window.size() > needle.size()) window.erase(0, window.size() - needle.size());
  }
  return false;
}

int64_t LinesContaining(const std::string& path, const std::string& needle) {
  std::ifstream in(path);
  std::string line;
  int64_t count = 0;
  while (std::getline(in, line)) count += line.find(needle) != std::string::npos ? 1 : 0;
  return count;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // Empty entries of PATH are passed over, so the current directory is not searched through
    // them.
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace qfx::bench
