#include "store/dir_file.h"

#include <climits>
#include <cstring>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "store/area_catalogue.h"
#include "store/text.h"

namespace qfx {

std::string DirFilePath(const HostSettings& settings, std::string_view area_name) {
  std::string name(Cut(area_name, AreaRecord::kNameRoom));
  name += ".DIR";
  return JoinDosPath(settings.dir_path, name);
}

DirFile::DirFile(DiskInterface& disk, const std::string& path, OpenMode mode)
    : file_(disk, path, mode), block_(kBlockRecords * FileEntry::kSize) {}

int32_t DirFile::EntryCount() {
  int64_t records = file_.Size() / static_cast<int64_t>(FileEntry::kSize);
  return records > INT32_MAX ? INT32_MAX : static_cast<int32_t>(records);
}

void DirFile::FillBlock(int32_t n) {
  int64_t offset = static_cast<int64_t>(n) * FileEntry::kSize;
  size_t got = file_.ReadSome(offset, block_.data(), block_.size());
  block_first_ = n;
  block_count_ = static_cast<int32_t>(got / FileEntry::kSize);
  block_at_end_ = got < block_.size();
  block_tail_ = got % FileEntry::kSize;
  if (!block_at_end_) return;
  // The read ended early: at the end of the file, or it came up short.
  // Only the length tells, and a record the file holds is read alone.
  if (block_count_ == 0 && EntryCount() > n) {
    file_.ReadExact(offset, block_.data(), FileEntry::kSize);
    block_count_ = 1;
    block_at_end_ = false;
  }
}

void DirFile::ReadRecord(int32_t n, uint8_t* record) {
  if (n < block_first_ || n >= block_first_ + block_count_) {
    FillBlock(n);
    if (block_count_ == 0) Fail(kReadFault, "read", file_.path());
  }
  std::memcpy(record, block_.data() + static_cast<size_t>(n - block_first_) * FileEntry::kSize,
              FileEntry::kSize);
}

bool DirFile::HasEntry(int32_t n) {
  if (n >= block_first_ && n < block_first_ + block_count_) return true;
  if (n == INT32_MAX) return false;
  FillBlock(n);
  return block_count_ > 0;
}

void DirFile::ReadEntry(int32_t n, FileEntry* entry) {
  uint8_t record[FileEntry::kSize];
  ReadRecord(n, record);
  DecodeFileEntry(record, entry);
}

void DirFile::WriteEntry(int32_t n, const FileEntry& entry) {
  uint8_t record[FileEntry::kSize];
  EncodeFileEntry(entry, record);
  int64_t offset = static_cast<int64_t>(n) * FileEntry::kSize;

  // What the slot holds now, put back should the write stop part way: a
  // record is never left half old and half new.
  uint8_t previous[FileEntry::kSize];
  size_t previous_size;
  if (n >= block_first_ && n < block_first_ + block_count_) {
    std::memcpy(previous, block_.data() + static_cast<size_t>(n - block_first_) * FileEntry::kSize,
                sizeof previous);
    previous_size = sizeof previous;
  } else if (block_at_end_ && n == block_first_ + block_count_) {
    // An append at the end last read: all that is there is the fragment.
    previous_size = block_tail_;
    std::memcpy(previous, block_.data() + static_cast<size_t>(block_count_) * FileEntry::kSize,
                previous_size);
  } else {
    previous_size = file_.ReadSome(offset, previous, sizeof previous);
  }
  try {
    file_.Write(offset, record, sizeof record);
  } catch (const RunError&) {
    if (previous_size > 0) file_.TryWrite(offset, previous, previous_size);
    throw;
  }

  if (n >= block_first_ && n < block_first_ + block_count_) {
    std::memcpy(block_.data() + static_cast<size_t>(n - block_first_) * FileEntry::kSize, record,
                sizeof record);
  } else if (block_at_end_ && n == block_first_ + block_count_ && block_count_ < kBlockRecords) {
    // Appended at the end last read: the record, over any fragment, is
    // the file's last now.
    std::memcpy(block_.data() + static_cast<size_t>(block_count_) * FileEntry::kSize, record,
                sizeof record);
    ++block_count_;
    block_tail_ = 0;
  }
  // Keep the name index true to the file.
  int32_t indexed = static_cast<int32_t>(indexed_names_.size());
  if (n < indexed) {
    std::string upper = UpperCase(entry.name);
    if (upper != indexed_names_[static_cast<size_t>(n)]) {
      first_of_name_.clear();
      indexed_names_.clear();
    }
  }
}

int32_t DirFile::FindEntrySlot(std::string_view name) {
  int32_t count = EntryCount();
  if (count < static_cast<int32_t>(indexed_names_.size())) {
    // The file shrank under us: start over.
    first_of_name_.clear();
    indexed_names_.clear();
  }
  auto known = first_of_name_.find(std::string(name));
  if (known != first_of_name_.end()) return known->second;
  // The read-ahead tells whether each record is there, as in a pass.
  for (int32_t n = static_cast<int32_t>(indexed_names_.size()); HasEntry(n); ++n) {
    uint8_t record[FileEntry::kSize];
    ReadRecord(n, record);
    std::string upper = UpperCase(DecodeText(record, FileEntry::kNameRoom));
    first_of_name_.emplace(upper, n);
    indexed_names_.push_back(upper);
    if (upper == name) return n;
  }
  return EntryCount();
}

}  // namespace qfx
