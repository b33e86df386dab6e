/*
 * Drops or reorders the records of a directory file by way of the redo journal. The constructor
 * locks and measures the file; Rewrite then finds the first record that changes place, journals
 * the new bytes from there on, commits, and has the journal replayed onto the file. Until that
 * replay the code here only reads the directory file. Reads of records share one buffer, piece_,
 * which suits rising record numbers. Rewrite closes the file, so Record cannot follow it.
 */
#include "store/dir_rewrite.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"
#include "platform/interrupt.h"
#include "platform/run_error.h"
#include "store/file_entry.h"
#include "store/redo_journal.h"

namespace qfx {

namespace {

// Whole records only: 262,144 / 150 gives 1,747 to a piece.
constexpr int32_t kPieceRecords = (256 << 10) / static_cast<int32_t>(FileEntry::kSize);
constexpr auto kRecord = static_cast<int64_t>(FileEntry::kSize);
// The span of a new order gathered at once: 1 MiB.
constexpr int32_t kSpanRecords = (1 << 20) / static_cast<int32_t>(FileEntry::kSize);

// A colon ends the path part too, so "C:GAMES.DIR" gives "GAMES.DIR".
std::string EntryName(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DirRewrite::DirRewrite(DiskInterface& disk, const HostSettings& settings,
                       const std::string& dir_file_path, LockKind lock)
    : disk_(disk),
      settings_(settings),
      name_(EntryName(dir_file_path)),
      file_(disk, dir_file_path, OpenMode::kReadWrite),
      piece_(static_cast<size_t>(kPieceRecords) * FileEntry::kSize) {
  // The journal knows the file by this name alone, so one it cannot hold is refused before
  // anything is locked or read.
  if (!IsJournalDirName(name_))
    FailBecause(kAccessDenied, "rewrite", dir_file_path,
                dir_file_path + " is no plain DOS name of 8.3 characters; nothing was changed");
  file_.Lock(lock);
  size_ = file_.Size();
  if (size_ >= kJournalMostBytes)
    FailBecause(kAccessDenied, "rewrite", dir_file_path,
                dir_file_path + " is larger than a directory file can be; nothing was changed");
  count_ = static_cast<int32_t>(size_ / kRecord);
}

// The caller keeps n within 0 and count_ - 1; it is not checked here. A miss reads a piece
// starting at n itself, so going backwards costs a large read at almost every step.
const uint8_t* DirRewrite::Record(int32_t n) {
  if (n < piece_first_ || n >= piece_first_ + piece_count_) {
    CheckInterrupt();
    int32_t want = std::min(kPieceRecords, count_ - n);
    file_.ReadExact(n * kRecord, piece_.data(), static_cast<size_t>(want) * FileEntry::kSize);
    piece_first_ = n;
    piece_count_ = want;
  }
  return piece_.data() + static_cast<size_t>(n - piece_first_) * FileEntry::kSize;
}

void DirRewrite::AppendInOrder(const std::vector<int32_t>& order, int32_t first,
                               JournalWriter& journal) {
  auto kept = static_cast<int32_t>(order.size());
  // Rising order, as when records are only dropped, lets Record run forward through the file once,
  // with no span to gather.
  bool ascending = true;
  for (int32_t i = first + 1; i < kept && ascending; ++i)
    ascending = order[static_cast<size_t>(i)] > order[static_cast<size_t>(i - 1)];
  if (ascending) {
    for (int32_t i = first; i < kept; ++i)
      journal.Append(Record(order[static_cast<size_t>(i)]), FileEntry::kSize);
    return;
  }
  // Records in another order are gathered a span of the new file at a
  // time from pieces of the old one read in order: a few passes of large
  // reads, where one read a record would cost a call each.
  std::vector<int32_t> place(static_cast<size_t>(count_), -1);
  // Each old record has room for one new place, so `order` must not name a record twice. Records
  // that go keep -1, which is below every `low` and so is passed over.
  for (int32_t i = first; i < kept; ++i)
    place[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
  std::vector<uint8_t> span(static_cast<size_t>(kSpanRecords) * FileEntry::kSize);
  // One pass over the old file fills one span of 6,990 records; 10,000 records to place take two
  // passes.
  for (int32_t low = first; low < kept; low += kSpanRecords) {
    int32_t high = std::min(kept, low + kSpanRecords);
    for (int32_t n = 0; n < count_; ++n) {
      int32_t to = place[static_cast<size_t>(n)];
      if (to < low || to >= high) continue;
      std::memcpy(span.data() + static_cast<size_t>(to - low) * FileEntry::kSize, Record(n),
                  FileEntry::kSize);
    }
    journal.Append(span.data(), static_cast<size_t>(high - low) * FileEntry::kSize);
  }
}

bool DirRewrite::Rewrite(const std::vector<int32_t>& order) {
  auto kept = static_cast<int32_t>(order.size());
  // Records that keep their place at the front are not journaled. With 5 records and the order 0,
  // 1, 3, 4, `first` is 2: bytes 300 to 600 are written, then the length goes from 750 to 600.
  int32_t first = 0;
  while (first < kept && order[static_cast<size_t>(first)] == first) ++first;
  if (first == kept && kept == count_) {
    file_.Close();
    return false;
  }
  int64_t tail = size_ - count_ * kRecord;  // a part record, carried along
  int64_t new_size = kept * kRecord + tail;
  JournalWriter journal(disk_, settings_);
  journal.Select(JournalFile{JournalFile::kDirFile, name_});
  // Not so when only records at the end go and no part record follows: setting the length is then
  // enough.
  if (new_size > first * kRecord) {
    journal.BeginWrite(first * kRecord, new_size - first * kRecord);
    // Checked before AppendInOrder, which uses these numbers as indexes unchecked.
    for (int32_t from : order) {
      if (from < 0 || from >= count_)
        FailBecause(kGeneralFailure, "rewrite", file_.path(), "a record kept that is not there");
    }
    AppendInOrder(order, first, journal);
    if (tail > 0) {
      std::vector<uint8_t> bytes(static_cast<size_t>(tail));
      file_.ReadExact(count_ * kRecord, bytes.data(), bytes.size());
      journal.Append(bytes.data(), bytes.size());
    }
  }
  if (new_size < size_) journal.SetLengthIfStill(new_size, size_);
  const JournalPlan& plan = journal.Commit();
  // The replay locks the file anew.
  file_.Close();
  ApplyJournal(disk_, settings_, journal.file(), journal.path(), plan);
  // Removed only once the replay has returned, so a run stopped during it still leaves the journal
  // to finish from.
  RemoveJournal(disk_, settings_);
  return true;
}

}  // namespace qfx
