// The DOS text-line reader against a one-pass reference over the whole
// text. The first two input bytes choose how the bytes are handed to the
// reader (chunk size, and whether the source ends in a failure); the rest is
// the text, read both from memory and through that source.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "store/dos_text.h"

namespace {

std::vector<std::string> ReferenceLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has begun
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == 26) break;
    open = true;
    if (c == '\r') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    if (line.size() < 255) line.push_back(c);
  }
  if (open) lines.push_back(line);
  return lines;
}

std::vector<std::string> ReadAll(qfx::DosTextReader& reader) {
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(&line)) {
    FUZZ_CHECK(line.size() <= qfx::DosTextReader::kMaxLine);
    FUZZ_CHECK(line.find('\r') == std::string::npos);
    FUZZ_CHECK(line.find('\x1a') == std::string::npos);
    lines.push_back(line);
  }
  // The end stays the end.
  FUZZ_CHECK(!reader.ReadLine(&line));
  FUZZ_CHECK(line.empty());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t chunk = data[0] == 0 ? 8192 : data[0];
  bool fail_at_end = data[1] & 1;
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::string> expected = ReferenceLines(text);

  qfx::DosTextReader memory(text);
  FUZZ_CHECK(ReadAll(memory) == expected);
  FUZZ_CHECK(!memory.failed());

  size_t pos = 0;
  bool failed_once = false;
  qfx::DosTextReader chunked([&](char* buffer, size_t n) -> long {
    size_t left = text.size() - pos;
    if (left == 0) {
      // A source is not asked again after it has ended.
      FUZZ_CHECK(!failed_once);
      failed_once = true;
      return fail_at_end ? -1 : 0;
    }
    size_t got = left < chunk ? left : chunk;
    if (got > n) got = n;
    std::memcpy(buffer, text.data() + pos, got);
    pos += got;
    return static_cast<long>(got);
  });
  FUZZ_CHECK(ReadAll(chunked) == expected);
  // A text cut by Ctrl-Z may end before the source does.
  FUZZ_CHECK(!chunked.failed() || fail_at_end);
  return 0;
}
