/*
 * Splits a byte source into lines, through one buffer that Fill reloads whenever Peek finds it
 * used up. Ctrl-Z is peeked at but not taken, so each later ReadLine stops at it again and returns
 * false.
 */
#include "store/dos_text.h"

#include <cstring>

namespace qfx {

DosTextReader::DosTextReader(CheckedFile& file, LineEnds ends)
    : lone_lf_ends_(ends == LineEnds::kLinuxToo) {
  int64_t offset = 0;
  // The lambda keeps a reference, so the file must outlive the reader; the offset lives in the
  // lambda's own copy.
  source_ = [&file, offset](char* buffer, size_t n) mutable -> long {
    size_t got = file.ReadSome(offset, buffer, n);
    offset += static_cast<int64_t>(got);
    return static_cast<long>(got);
  };
}

DosTextReader::DosTextReader(std::string_view text, LineEnds ends)
    : lone_lf_ends_(ends == LineEnds::kLinuxToo) {
  source_ = [text](char* buffer, size_t n) mutable -> long {
    size_t got = text.size() < n ? text.size() : n;
    std::memcpy(buffer, text.data(), got);
    text.remove_prefix(got);
    return static_cast<long>(got);
  };
}

bool DosTextReader::Fill() {
  if (at_end_) return false;
  long got = source_(buffer_, sizeof buffer_);
  if (got <= 0) {
    at_end_ = true;
    failed_ = got < 0;
    return false;
  }
  pos_ = 0;
  end_ = static_cast<size_t>(got);
  return true;
}

bool DosTextReader::ReadLine(std::string* line) {
  line->clear();
  int c = Peek();
  if (c < 0 || c == kCtrlZ) return false;
  for (;;) {
    c = Peek();
    if (c < 0 || c == kCtrlZ) return true;  // the end closes the last line
    ++pos_;
    if (c == '\r') {
      // Peek may refill here, so a pair split between two buffers still counts as one line end.
      if (Peek() == '\n') ++pos_;
      return true;
    }
    if (c == '\n' && lone_lf_ends_) return true;
    if (line->size() < kMaxLine) line->push_back(static_cast<char>(c));
  }
}

}  // namespace qfx
