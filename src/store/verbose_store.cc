#include "store/verbose_store.h"

#include <climits>
#include <cstring>

#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"

namespace qfx {

VerboseText ComposeVerboseText(DosTextReader& lines,
                               const std::function<void(std::string_view)>& each_line) {
  VerboseText text;
  std::string line;
  bool any = false;
  bool last_empty = false;
  while (lines.ReadLine(&line)) {
    if (each_line) each_line(line);
    size_t n =
        line.size() < VerboseStore::kMaxLineLength ? line.size() : VerboseStore::kMaxLineLength;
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

VerboseStore::VerboseStore(DiskInterface& disk, const HostSettings& settings, OpenMode reading)
    : disk_(disk),
      path_(JoinDosPath(settings.data_path, "VERBOSE.DAT")),
      reading_(reading),
      cache_(kReadAhead) {}

VerbosePlace VerboseStore::AppendVerboseText(const VerboseText& text) {
  CheckedFile store(disk_, path_, OpenMode::kReadWrite);
  store.Lock(LockKind::kExclusive);
  int64_t end = store.Size();
  // An offset the record cannot hold would point the record elsewhere,
  // and the board's programs address no byte past 2 GiB.
  if (end > INT32_MAX || end + static_cast<int64_t>(text.bytes.size()) > kMaxStoreSize) {
    FailBecause(kWriteFault, "seek", path_,
                path_ +
                    " would grow past 2 GiB, the most a record's text offset can address; "
                    "`qfx pack` reclaims the space of the texts no record uses");
  }
  if (!text.bytes.empty()) store.Write(end, text.bytes.data(), text.bytes.size());
  store.Close();
  appended_ = true;
  return VerbosePlace{static_cast<int32_t>(end), text.length};
}

void VerboseStore::SyncAppended() {
  if (!appended_) return;
  // Any handle of the file syncs what every handle wrote to it.
  CheckedFile store(disk_, path_, OpenMode::kReadWrite);
  store.Sync();
  store.Close();
  appended_ = false;
}

void VerboseStore::EndReading() {
  if (!reader_) return;
  CheckedFile reader = std::move(*reader_);
  reader_.reset();
  cache_size_ = 0;
  reader.Close();
}

void VerboseStore::ReleaseReading() {
  reader_.reset();
  cache_size_ = 0;
}

const char* VerboseStore::Bytes(int32_t offset, size_t n) {
  if (offset < cache_start_ || static_cast<int64_t>(offset) + static_cast<int64_t>(n) >
                                   cache_start_ + static_cast<int64_t>(cache_size_)) {
    cache_start_ = offset;
    cache_size_ = reader_->ReadSome(offset, cache_.data(), cache_.size());
    if (cache_size_ < n) Fail(kReadFault, "read", path_);
  }
  return cache_.data() + (offset - cache_start_);
}

void VerboseStore::OpenReading() {
  if (reader_) return;
  reader_.emplace(disk_, path_, reading_);
  known_size_ = reader_->Size();
  cache_size_ = 0;
}

bool VerboseStore::HoldsText(int32_t offset, uint16_t length) {
  if (offset == -1 || length == 0) return true;
  if (offset < 0) return false;
  OpenReading();
  if (static_cast<int64_t>(offset) + length > known_size_) known_size_ = reader_->Size();
  return static_cast<int64_t>(offset) + length <= known_size_;
}

std::string_view VerboseStore::ReadVerboseText(int32_t offset, uint16_t length) {
  if (offset == -1) return {};
  OpenReading();
  // An empty text reads nothing and needs no positioning, wherever it
  // points. A text that ends past the store is a short read, even where
  // the part that would be taken in is there.
  if (length == 0) return {};
  if (offset < 0) Fail(kReadFault, "seek", path_);
  if (static_cast<int64_t>(offset) + length > known_size_) {
    known_size_ = reader_->Size();
    if (static_cast<int64_t>(offset) + length > known_size_) Fail(kReadFault, "read", path_);
  }
  size_t taken = length < kMaxReadLength ? length : kMaxReadLength;
  return std::string_view(Bytes(offset, taken), taken);
}

void VerboseStore::ReadVerboseLines(int32_t offset, uint16_t length,
                                    const std::function<void(std::string_view)>& deliver) {
  ForEachVerboseLine(ReadVerboseText(offset, length), deliver);
}

}  // namespace qfx
