#ifndef QFX_PRESENT_EXPORT_BUFFER_H_
#define QFX_PRESENT_EXPORT_BUFFER_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace qfx {

// An export's bytes under way, formatted in place: a writer takes room
// ahead (Room), writes there and says where it stopped (Done), with no
// check per byte.
class ExportBuffer {
 public:
  explicit ExportBuffer(size_t capacity) : data_(new char[capacity]), capacity_(capacity) {}

  // At least n bytes of room after what is held.
  char* Room(size_t n) {
    if (n > capacity_ - used_) Grow(n);
    return data_.get() + used_;
  }
  void Done(char* end) { used_ = static_cast<size_t>(end - data_.get()); }
  void Put(std::string_view bytes) {
    if (bytes.empty()) return;
    char* at = Room(bytes.size());
    std::memcpy(at, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void Put(char c) { *Room(1) = c, ++used_; }
  ExportBuffer& operator+=(std::string_view bytes) {
    Put(bytes);
    return *this;
  }

  std::string_view bytes() const { return std::string_view(data_.get(), used_); }
  size_t size() const { return used_; }
  void Clear() { used_ = 0; }

 private:
  void Grow(size_t n);

  std::unique_ptr<char[]> data_;
  size_t capacity_;
  size_t used_ = 0;
};

// Copies a text of known length into room in one move.
template <size_t N>
inline char* PutLiteral(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

}  // namespace qfx

#endif
