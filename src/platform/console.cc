#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/interrupt.h"
#include "platform/run_error.h"

namespace qfx {

bool FdSink::Write(const char* data, size_t n) {
  while (n > 0) {
    ssize_t done = ::write(fd_, data, n);
    // A signal that ends the run ends a write blocked on a stalled reader.
    if (done < 0 && errno == EINTR && InterruptSignal() == 0) continue;
    if (done < 0) error_ = errno;
    if (done <= 0) return false;
    data += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

bool FdSink::IsTerminal() const { return ::isatty(fd_) == 1; }

// Out of line on purpose: inlined where the callers' pieces have a known
// bound, the copy becomes a slow string instruction instead of memcpy.
void Console::WriteBytes(std::string_view text) {
  if (text.size() > kBufferSize - used_) {
    WriteLarge(text);
    return;
  }
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void Console::WriteGlyphs(std::string_view text) {
  glyphs_.clear();
  AppendCp437AsUtf8(glyphs_, text);
  WriteBytes(glyphs_);
}

void Console::WriteLarge(std::string_view text) {
  Flush();
  if (text.size() < kBufferSize) {
    WriteBytes(text);
    return;
  }
  if (failed_) return;
  if (!sink_.Write(text.data(), text.size())) WriteFailed();
}

void Console::Flush() {
  size_t used = used_;
  used_ = 0;
  if (failed_ || used == 0) return;
  if (!sink_.Write(buffer_.get(), used)) WriteFailed();
}

void Console::WriteFailed() {
  failed_ = true;
  int error = sink_.error();
  RunError failure(kWriteFault, "write", "standard output");
  if (error == EPIPE) throw failure.Quietly();
  failure.WithDetail(std::string("write standard output: ") +
                     (error != 0 ? std::strerror(error) : "write failed"));
  throw failure;
}

void Console::Number(int64_t value, int width) {
  std::string text;
  AppendNumber(text, value, width);
  WriteBytes(text);  // digits and blanks read the same either way
}

void AppendNumber(std::string& out, int64_t value, int width) {
  char digits[32];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  size_t length = static_cast<size_t>(result.ptr - digits);
  if (width > 0 && length < static_cast<size_t>(width))
    out.append(static_cast<size_t>(width) - length, ' ');
  out.append(digits, length);
}

}  // namespace qfx
