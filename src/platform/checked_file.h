#ifndef QFX_PLATFORM_CHECKED_FILE_H_
#define QFX_PLATFORM_CHECKED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/disk.h"

namespace qfx {

// A file whose every operation is tested at once: a failure ends the run
// with the DOS error number and a place naming the operation and the file
// as the program formed it.
class CheckedFile {
 public:
  CheckedFile(DiskInterface& disk, std::string path, OpenMode mode);
  ~CheckedFile() = default;  // an unclosed file is released without a check
  CheckedFile(CheckedFile&&) = default;
  CheckedFile& operator=(CheckedFile&&) = default;

  const std::string& path() const { return path_; }
  int64_t Size();
  // Exactly n bytes at offset, or the run ends with 100.
  void ReadExact(int64_t offset, void* buffer, size_t n);
  // Up to n bytes; fewer only at the end of the file.
  size_t ReadSome(int64_t offset, void* buffer, size_t n);
  void Write(int64_t offset, const void* data, size_t n);
  // A write whose failure is the caller's to handle; false when it failed.
  bool TryWrite(int64_t offset, const void* data, size_t n);
  // Makes what was written durable, or the run ends with 101.
  void Sync();
  // Locks the whole file until it is closed; a lock held elsewhere past
  // the wait ends the run with 5, saying on standard error what was locked.
  // A file that another run replaced while this one waited (a pack) is
  // opened again by its name and locked anew.
  void Lock(LockKind kind);
  File& file() { return *file_; }
  void Close();

 private:
  DiskInterface* disk_;
  OpenMode mode_;
  std::unique_ptr<File> file_;
  std::string path_;
};

}  // namespace qfx

#endif
