#ifndef QFX_STORE_DIR_FILE_H_
#define QFX_STORE_DIR_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checked_file.h"
#include "platform/interrupt.h"
#include "store/file_entry.h"
#include "store/host_settings.h"
#include "store/name_index.h"

namespace qfx {

// dir_path + the area name (first 8 characters) + ".DIR".
std::string DirFilePath(const HostSettings& settings, std::string_view area_name);

// An open area directory file: a bare run of 150-byte records. Never
// created; a trailing fragment is not a record. Opened for reading and
// writing, or with OpenMode::kRead for a pass that only reads.
//
// The file is locked from the open to the close: shared for a pass that
// only reads, exclusive for one that writes. Every record is read under
// that lock, so what a pass writes back was never read before another run
// could change it, and the read-ahead and the name index stay true.
class DirFile {
 public:
  DirFile(DiskInterface& disk, const std::string& path, OpenMode mode = OpenMode::kReadWrite,
          LockKind lock = LockKind::kExclusive);

  // Whole records in the file, measured anew at every call.
  int32_t EntryCount();
  // Bytes past the last whole record: a fragment that is no record.
  int64_t TrailingBytes() { return file_.Size() % static_cast<int64_t>(FileEntry::kSize); }
  // Whether record n is there now: true when the file holds all of its
  // bytes. A pass asks this before each record; the read-ahead that
  // fetches the record answers it, so no separate measuring is needed.
  bool HasEntry(int32_t n);
  void ReadEntry(int32_t n, FileEntry* entry);
  // The bytes of record n where the read-ahead holds them; valid until the
  // next call on this file.
  const uint8_t* RecordBytes(int32_t n);
  // Writes at record n; n equal to the count appends, over any fragment.
  void WriteEntry(int32_t n, const FileEntry& entry);
  // Writes at record n as WriteEntry does, but a record of the read-ahead
  // may wait to go out with the ones written right after it, in one
  // transfer (FlushWrites). Only for a pass that does nothing anyone could
  // see between its records: no output, no other file written.
  void WriteEntryInRun(int32_t n, const FileEntry& entry);
  // Writes the records held back. Should that fail, none of them is
  // changed: the file is as if the first of them had failed.
  void FlushWrites();
  // Where an entry of `name` (upper case, at most 12 characters) belongs:
  // the first record whose upper-cased name equals it, else the count.
  int32_t FindEntrySlot(std::string_view name);
  // Makes the records written durable; nothing to do when none was.
  void SyncWritten();
  void Close() {
    FlushWrites();
    file_.Close();
  }

 private:
  static constexpr int32_t kBlockRecords = 512;

  // What a slot held before a write, to put back should the write stop
  // part way: a whole record, a fragment, or nothing.
  struct SlotBytes {
    uint8_t bytes[FileEntry::kSize];
    size_t size = 0;
  };

  // Reads ahead from record n; block_count_ tells how many whole records came.
  void FillBlock(int32_t n);
  bool InBlock(int32_t n) const { return n >= block_first_ && n < block_first_ + block_count_; }
  // Record n's bytes in the read-ahead, for n in it or just past it.
  uint8_t* BlockRecord(int32_t n) {
    return block_.data() + static_cast<size_t>(n - block_first_) * FileEntry::kSize;
  }
  // Whether n is the first slot past the file's end as last read.
  bool IsEndLastRead(int32_t n) const { return block_at_end_ && n == block_first_ + block_count_; }

  // The steps of WriteEntry.
  SlotBytes CurrentSlot(int32_t n);
  void WriteOrRestore(int32_t n, const uint8_t* record, const SlotBytes& previous);
  void KeepBlockTrue(int32_t n, const uint8_t* record);
  void KeepIndexTrue(int32_t n, const FileEntry& entry, const uint8_t* record);

  CheckedFile file_;
  // Records read ahead in one transfer: [block_first_, block_first_ + block_count_).
  std::vector<uint8_t> block_;
  int32_t block_first_ = 0;
  int32_t block_count_ = 0;
  // Whether that read reached the end of the file, and the bytes of the
  // fragment it found there after the whole records.
  bool block_at_end_ = false;
  size_t block_tail_ = 0;
  // Names of the records searched so far, so a search need not read those
  // records again.
  NameIndex names_;
  // The file's length as EntryCount measured it, while nothing of ours has
  // read or written the file since; else -1.
  int64_t size_now_ = -1;
  bool written_ = false;
  // Records held back, in place in the read-ahead: [run_first_,
  // run_first_ + run_count_), and the bytes their slots held before.
  int32_t run_first_ = 0;
  int32_t run_count_ = 0;
  std::vector<uint8_t> run_before_;
};

// The full pass of list, refresh and flag: for n from 0 while record n is
// there, reads record n and hands it with its number to `visit`, which
// writes it back itself when it changes it. Records appended during the
// pass are reached too. Returns the number of records gone through.
//
// A signal that ends the run ends it between two records (CheckInterrupt).
// Records held back (WriteEntryInRun) are written before the pass ends,
// however it ends.
template <typename Visit>
int32_t ForEachEntry(DirFile& file, Visit&& visit);

// The same pass for a reader of the bytes alone: `visit` gets the record's
// bytes (see RecordBytes) and its number, and writes nothing.
template <typename Visit>
int32_t ForEachRecord(DirFile& file, Visit&& visit) {
  int32_t n = 0;
  while (file.HasEntry(n)) {
    CheckInterrupt();
    visit(file.RecordBytes(n), n);
    ++n;
  }
  return n;
}

template <typename Visit>
int32_t ForEachEntry(DirFile& file, Visit&& visit) {
  int32_t n = 0;
  FileEntry entry;
  try {
    while (file.HasEntry(n)) {
      CheckInterrupt();
      file.ReadEntry(n, &entry);
      visit(entry, n);
      ++n;
    }
  } catch (...) {
    // What was written before the failure or the signal stays written.
    file.FlushWrites();
    throw;
  }
  file.FlushWrites();
  return n;
}

}  // namespace qfx

#endif
