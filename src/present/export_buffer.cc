/*
 * Moves the held bytes to an array at least twice as large, so pointers Room gave earlier go
 * stale.
 */
#include "present/export_buffer.h"

namespace qfx {

void ExportBuffer::Grow(size_t n) {
  size_t capacity = capacity_ * 2;
  if (capacity < used_ + n) capacity = used_ + n;
  std::unique_ptr<char[]> data(new char[capacity]);
  std::memcpy(data.get(), data_.get(), used_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace qfx
