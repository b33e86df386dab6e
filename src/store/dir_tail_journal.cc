/*
 * Turns a list of records from directory files into one journalled write, then cuts off what the
 * old file held beyond it. The calls go Select, BeginWrite with the full length, one Append for
 * each record, SetLengthIfStill.
 */
#include "store/dir_tail_journal.h"

#include <cstring>

#include "store/file_entry.h"

namespace qfx {

void JournalDirTail(JournalWriter& journal, const std::string& dir_name, int32_t first,
                    const std::vector<TailRecord>& tail, int64_t old_size) {
  constexpr auto kRecord = static_cast<int64_t>(FileEntry::kSize);
  journal.Select(JournalFile{JournalFile::kDirFile, dir_name});
  int64_t at = first * kRecord;
  int64_t length = static_cast<int64_t>(tail.size()) * kRecord;
  // An empty tail with first 3 and old_size 600 writes nothing and only cuts at 450.
  if (length > 0) journal.BeginWrite(at, length);
  for (const TailRecord& record : tail) {
    uint8_t bytes[FileEntry::kSize];
    std::memcpy(bytes, record.file->RecordBytes(record.record), sizeof bytes);
    if (record.offline) {
      FileEntry entry;
      DecodeFileEntry(bytes, &entry);
      entry.flags.Add(Flag::kOffline);
      EncodeFileEntry(entry, bytes);
    }
    journal.Append(bytes, sizeof bytes);
  }
  if (at + length < old_size) journal.SetLengthIfStill(at + length, old_size);
}

}  // namespace qfx
