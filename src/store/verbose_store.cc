#include "store/verbose_store.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace qfx {

VerboseText ComposeVerboseText(DosTextReader& lines) {
  VerboseText text;
  std::string line;
  bool any = false;
  bool last_empty = false;
  while (lines.ReadLine(&line)) {
    size_t n = line.size() < VerboseStore::kMaxLineLength ? line.size() : VerboseStore::kMaxLineLength;
    if (text.bytes.size() + n + 1 > VerboseStore::kMaxStoredLength) break;
    text.bytes.append(line, 0, n);
    text.bytes.push_back('\r');
    any = true;
    last_empty = n == 0;
  }
  size_t length = text.bytes.size();
  // The carriage return of a final empty line lies outside the text.
  if (any && last_empty) --length;
  text.length = static_cast<uint16_t>(length);
  return text;
}

VerboseStore::VerboseStore(DiskInterface& disk, const HostSettings& settings)
    : disk_(disk), path_(JoinDosPath(settings.data_path, "VERBOSE.DAT")), buffer_(kMaxReadLength) {}

VerbosePlace VerboseStore::AppendVerboseText(const VerboseText& text) {
  CheckedFile store(disk_, path_, OpenMode::kReadWrite);
  int64_t end = store.Size();
  // An offset the record cannot hold would point the record elsewhere.
  if (end > INT32_MAX) Fail(kWriteFault, "seek", path_);
  if (!text.bytes.empty()) store.Write(end, text.bytes.data(), text.bytes.size());
  store.Close();
  return VerbosePlace{static_cast<int32_t>(end), text.length};
}

void VerboseStore::ReadVerboseLines(int32_t offset, uint16_t length,
                                    const std::function<void(std::string_view)>& deliver) {
  if (offset == -1) return;
  size_t taken = length < kMaxReadLength ? length : kMaxReadLength;
  CheckedFile store(disk_, path_, OpenMode::kReadWrite);
  // A text that ends past the store is a short read, even where the part
  // that would be taken in is there. An empty text reads nothing, wherever.
  if (length > 0 && offset >= 0 && static_cast<int64_t>(offset) + length > store.Size()) {
    Fail(kReadFault, "read", path_);
  }
  store.ReadExact(offset, buffer_.data(), taken);
  store.Close();

  // The last byte of a text is the carriage return of its last line; it is
  // never examined, and a last line without one is delivered if not empty.
  // Lines are views of the buffer, cut at 255 characters; no caller reads
  // the store again while one is being delivered.
  if (taken == 0) return;
  const char* at = buffer_.data();
  const char* end = at + taken - 1;
  while (at < end) {
    const char* cr = static_cast<const char*>(std::memchr(at, '\r', static_cast<size_t>(end - at)));
    const char* stop = cr != nullptr ? cr : end;
    size_t n = std::min(static_cast<size_t>(stop - at), DosTextReader::kMaxLine);
    if (cr == nullptr) {
      if (n > 0) deliver(std::string_view(at, n));
      break;
    }
    deliver(std::string_view(at, n));
    at = cr + 1;
  }
}

}  // namespace qfx
