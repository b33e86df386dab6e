#ifndef QFX_PLATFORM_CONSOLE_H_
#define QFX_PLATFORM_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qfx {

// Where console bytes finally go: standard output, or a string in tests.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all n bytes; false on any failure or short write.
  virtual bool Write(const char* data, size_t n) = 0;
};

// Writes to a file descriptor, retrying short writes and EINTR.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool Write(const char* data, size_t n) override;

 private:
  int fd_;
};

// Buffered console output. Bytes go out in order; a failed write ends the
// run with 101, and after that the console never writes again.
class Console {
 public:
  explicit Console(OutputSink& sink) : sink_(sink), buffer_(new char[kBufferSize]) {}
  ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Write(std::string_view text);
  void Write(char c) { Write(std::string_view(&c, 1)); }
  void EndLine() { Write("\r\n"); }
  void Line(std::string_view text) {
    Write(text);
    EndLine();
  }
  void Number(int64_t value, int width = 0);

  void Flush();
  // True once a write to the sink has failed.
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  // A piece that does not fit in what is left of the buffer.
  void WriteLarge(std::string_view text);

  OutputSink& sink_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

// Decimal with a leading minus, right-aligned in `width` columns; never cut.
void AppendNumber(std::string& out, int64_t value, int width = 0);

}  // namespace qfx

#endif
