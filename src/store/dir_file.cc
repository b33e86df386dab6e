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

DirFile::DirFile(DiskInterface& disk, const std::string& path, OpenMode mode, LockKind lock)
    : file_(disk, path, mode), block_(kBlockRecords * FileEntry::kSize) {
  // A file opened only for reading can hold only a shared lock.
  if (mode == OpenMode::kRead && lock == LockKind::kExclusive) lock = LockKind::kShared;
  file_.Lock(lock);
}

void DirFile::SyncWritten() {
  FlushWrites();
  if (!written_) return;
  file_.Sync();
  written_ = false;
}

int32_t DirFile::EntryCount() {
  size_now_ = file_.Size();
  int64_t records = size_now_ / static_cast<int64_t>(FileEntry::kSize);
  return records > INT32_MAX ? INT32_MAX : static_cast<int32_t>(records);
}

void DirFile::FillBlock(int32_t n) {
  // The read-ahead is where held-back records wait.
  FlushWrites();
  size_now_ = -1;
  // Reading on just past a block that ended early (at the end of the file)
  // keeps what it holds: the records near the end, which an add writes back
  // soon after, need no read of their own then.
  bool read_on =
      n == block_first_ + block_count_ && block_count_ > 0 && block_count_ < kBlockRecords;
  size_t kept = read_on ? static_cast<size_t>(block_count_) * FileEntry::kSize : 0;
  int64_t offset = static_cast<int64_t>(n) * FileEntry::kSize;
  size_t room = block_.size() - kept;
  size_t got = file_.ReadSome(offset, block_.data() + kept, room);
  if (!read_on) block_first_ = n;
  block_count_ = static_cast<int32_t>((kept + got) / FileEntry::kSize);
  block_at_end_ = got < room;
  block_tail_ = got % FileEntry::kSize;
  if (!block_at_end_) return;
  // The read ended early: at the end of the file, or it came up short.
  // Only the length tells, and a record the file holds is read alone.
  if (got < FileEntry::kSize && EntryCount() > n) {
    file_.ReadExact(offset, block_.data() + kept, FileEntry::kSize);
    ++block_count_;
    block_at_end_ = false;
  }
}

bool DirFile::HasEntry(int32_t n) {
  if (n >= block_first_ && n < block_first_ + block_count_) return true;
  if (n == INT32_MAX) return false;
  FillBlock(n);
  return InBlock(n);
}

void DirFile::ReadEntry(int32_t n, FileEntry* entry) { DecodeFileEntry(RecordBytes(n), entry); }

const uint8_t* DirFile::RecordBytes(int32_t n) {
  if (!InBlock(n)) {
    FillBlock(n);
    if (!InBlock(n)) Fail(kReadFault, "read", file_.path());
  }
  return BlockRecord(n);
}

void DirFile::WriteEntry(int32_t n, const FileEntry& entry) {
  // Records go out in the order they were written.
  FlushWrites();
  uint8_t record[FileEntry::kSize];
  EncodeFileEntry(entry, record);
  WriteOrRestore(n, record, CurrentSlot(n));
  KeepBlockTrue(n, record);
  KeepIndexTrue(n, entry, record);
}

void DirFile::WriteEntryInRun(int32_t n, const FileEntry& entry) {
  if (run_count_ > 0 && n != run_first_ + run_count_) FlushWrites();
  if (!InBlock(n)) {
    WriteEntry(n, entry);
    return;
  }
  uint8_t record[FileEntry::kSize];
  EncodeFileEntry(entry, record);
  if (run_count_ == 0) {
    run_first_ = n;
    run_before_.resize(block_.size());
  }
  std::memcpy(run_before_.data() + static_cast<size_t>(run_count_) * FileEntry::kSize,
              BlockRecord(n), FileEntry::kSize);
  ++run_count_;
  KeepBlockTrue(n, record);
  KeepIndexTrue(n, entry, record);
}

void DirFile::FlushWrites() {
  if (run_count_ == 0) return;
  int32_t first = run_first_;
  size_t bytes = static_cast<size_t>(run_count_) * FileEntry::kSize;
  run_count_ = 0;
  int64_t offset = static_cast<int64_t>(first) * FileEntry::kSize;
  size_now_ = -1;
  try {
    file_.Write(offset, BlockRecord(first), bytes);
  } catch (const RunError&) {
    // Part of the run may have reached the file: all of it goes back, so
    // no record is half written and none after the first is changed.
    file_.TryWrite(offset, run_before_.data(), bytes);
    std::memcpy(BlockRecord(first), run_before_.data(), bytes);
    throw;
  }
  written_ = true;
}

DirFile::SlotBytes DirFile::CurrentSlot(int32_t n) {
  SlotBytes slot;
  if (InBlock(n)) {
    std::memcpy(slot.bytes, BlockRecord(n), FileEntry::kSize);
    slot.size = FileEntry::kSize;
  } else if (IsEndLastRead(n)) {
    // An append at the end last read: all that is there is the fragment.
    slot.size = block_tail_;
    std::memcpy(slot.bytes, BlockRecord(n), slot.size);
  } else if (int64_t offset = static_cast<int64_t>(n) * FileEntry::kSize;
             size_now_ < 0 || offset < size_now_) {
    slot.size = file_.ReadSome(offset, slot.bytes, sizeof slot.bytes);
  }
  // Else past the end just measured: an append, over nothing.
  return slot;
}

void DirFile::WriteOrRestore(int32_t n, const uint8_t* record, const SlotBytes& previous) {
  int64_t offset = static_cast<int64_t>(n) * FileEntry::kSize;
  size_now_ = -1;
  try {
    file_.Write(offset, record, FileEntry::kSize);
  } catch (const RunError&) {
    // A record is never left half old and half new.
    if (previous.size > 0) file_.TryWrite(offset, previous.bytes, previous.size);
    throw;
  }
  written_ = true;
}

void DirFile::KeepBlockTrue(int32_t n, const uint8_t* record) {
  if (InBlock(n)) {
    std::memcpy(BlockRecord(n), record, FileEntry::kSize);
  } else if (IsEndLastRead(n) && block_count_ < kBlockRecords) {
    // Appended at the end last read: the record, over any fragment, is
    // the file's last now.
    std::memcpy(BlockRecord(n), record, FileEntry::kSize);
    ++block_count_;
    block_tail_ = 0;
  }
}

void DirFile::KeepIndexTrue(int32_t n, const FileEntry& entry, const uint8_t* record) {
  // A record renamed in place: the first of each name may have moved.
  if (n < names_.size() && !names_.Holds(n, UpperCase(entry.name))) names_.Clear();
  // Once a search has made an index, a record written right after the
  // indexed ones joins it.
  if (n == names_.size() && n > 0) names_.AppendUpperCased(RecordName(record));
}

int32_t DirFile::FindEntrySlot(std::string_view name) {
  int32_t count = EntryCount();
  // The file shrank under us: start over.
  if (count < names_.size()) names_.Clear();
  int32_t known = names_.Find(name);
  if (known >= 0) return known;
  // Every record the file holds now is indexed: the name is new.
  if (names_.size() >= count) return count;
  names_.Reserve(count);
  // The read-ahead tells whether each record is there, as in a pass.
  for (int32_t n = names_.size(); HasEntry(n); ++n) {
    names_.AppendUpperCased(RecordName(RecordBytes(n)));
    if (names_.Holds(n, name)) return n;
  }
  return EntryCount();
}

}  // namespace qfx
