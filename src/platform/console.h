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
  // The errno of the last failed write; 0 when the sink cannot tell.
  virtual int error() const { return 0; }
};

// Writes to a file descriptor, retrying short writes and EINTR.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool Write(const char* data, size_t n) override;
  int error() const override { return error_; }
  // Whether the descriptor is a terminal.
  bool IsTerminal() const;

 private:
  int fd_;
  int error_ = 0;
};

// How console text reaches standard output: the board's exact bytes (CR LF
// line ends, record text as stored), or shown the Linux way, each CP437
// byte as its UTF-8 glyph, control bytes included, and lines ending in LF.
enum class ConsoleText { kDos, kUtf8 };

// Buffered console output. Bytes go out in order; a failed write ends the
// run with 101, and after that the console never writes again.
class Console {
 public:
  explicit Console(OutputSink& sink) : sink_(sink), buffer_(new char[kBufferSize]) {}
  ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Text of the board's character set; any CR or LF byte in it is text too
  // and is shown as its glyph on a UTF-8 console.
  void Write(std::string_view text) {
    if (text_ == ConsoleText::kUtf8) {
      WriteGlyphs(text);
    } else {
      WriteBytes(text);
    }
  }
  void Write(char c) { Write(std::string_view(&c, 1)); }
  // The one place console line ends are written.
  void EndLine() { WriteBytes(text_ == ConsoleText::kUtf8 ? std::string_view("\n") : "\r\n"); }
  void Line(std::string_view text) {
    Write(text);
    EndLine();
  }
  void Number(int64_t value, int width = 0);
  // Text already in the host's terms (UTF-8, LF line ends), such as the
  // help text: written as it is in either mode.
  void WriteHost(std::string_view text) { WriteBytes(text); }

  void set_text(ConsoleText text) { text_ = text; }
  ConsoleText text() const { return text_; }

  // Room for n bytes (at most kBufferSize) after what is buffered, for a
  // caller that formats in place: it writes there, then Commits how many
  // of them it wrote. They go out as they are, as WriteHost's do, so this
  // is for bytes already in the console's terms (the board's, on a kDos
  // console). Anything else done to the console in between drops what was
  // written there.
  static constexpr size_t kBufferSize = 64 * 1024;
  char* Reserve(size_t n) {
    if (n > kBufferSize - used_) Flush();
    return buffer_.get() + used_;
  }
  void Commit(size_t n) { used_ += n; }

  void Flush();
  // True once a write to the sink has failed.
  bool failed() const { return failed_; }

 private:
  void WriteBytes(std::string_view bytes);
  void WriteGlyphs(std::string_view text);
  // A piece that does not fit in what is left of the buffer.
  void WriteLarge(std::string_view text);
  [[noreturn]] void WriteFailed();

  OutputSink& sink_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
  ConsoleText text_ = ConsoleText::kDos;
  std::string glyphs_;  // the UTF-8 of a piece, reused
};

// Decimal with a leading minus, right-aligned in `width` columns; never cut.
void AppendNumber(std::string& out, int64_t value, int width = 0);

}  // namespace qfx

#endif
