#ifndef QFX_COMMANDS_TIC_H_
#define QFX_COMMANDS_TIC_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qfx {

// What a TIC, the text a file echo sends beside a file, says of it: the
// keywords toss takes. The other keywords, known or not, are passed over.
struct Tic {
  std::string area;  // Area: the echo's tag
  std::string file;  // File: a DOS 8.3 name, as written
  std::string description;
  std::vector<std::string> long_lines;  // Ldesc, one a line, as written
  std::vector<std::string> replaces;    // Replaces: 8.3 wildcards
  uint32_t crc = 0;
  std::optional<int64_t> size;
  std::string from;       // From: the sender's address
  std::string password;   // Pw
  size_t long_bytes = 0;  // what the Ldesc lines hold, for a caller that keeps many
};

// The most a TIC may hold: it comes from outside, so a larger one is
// refused rather than read.
inline constexpr size_t kMaxTicBytes = 256 * 1024;
inline constexpr size_t kMaxTicLines = 4000;

// Reads a TIC's bytes: one keyword a line, in any case, ended by CR LF or
// LF, its value after the first blank. A line keeps its first 255
// characters. Returns why the TIC cannot be tossed at all (a required
// keyword missing, a File that is no DOS 8.3 name or holds a path, a Crc
// or Size that is no number, too many lines), or an empty string.
std::string ReadTic(std::string_view bytes, Tic* tic);

// Whether a Replaces wildcard matches an 8.3 name, regardless of case:
// name and extension apart, "?" any one character or none at the end, "*"
// the rest of its part. A pattern without a dot that holds a "*" takes
// any extension ("README*"), one without either none.
bool ReplacesMatches(std::string_view pattern, std::string_view name);

}  // namespace qfx

#endif
