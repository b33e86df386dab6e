/*
 * Judges one directory record by its length bytes, its text pointer and its three day numbers.
 * RecordIsSound answers quickly from the raw bytes, while RecordProblems words each finding for a
 * decoded entry. Both share TextIsBroken and IsBoardDay but test the length bytes separately, so a
 * new check has to go into both to keep their answers alike.
 */
#include "store/integrity.h"

namespace qfx {

namespace {

// Where the length bytes of the record's texts lie.
constexpr size_t kNameLength = 0;
// These must match the field offsets used for decoding the record.
constexpr size_t kDescriptionLength = 14;
constexpr size_t kUploaderNameLength = 103;

void CheckLengthByte(const FileEntry& entry, size_t at, size_t room, const char* field,
                     std::vector<std::string>* problems) {
  // Taken from the image, since the decoded strings are already cut to their room and no longer
  // show a bad length.
  unsigned stored = entry.image[at];
  if (stored <= room) return;
  problems->push_back(std::string(field) + " length byte " + std::to_string(stored) +
                      " is larger than its field of " + std::to_string(room));
}

void CheckDay(DayNumber day, const char* field, std::vector<std::string>* problems) {
  if (IsBoardDay(day)) return;
  problems->push_back(std::string(field) + " day number " + std::to_string(day) +
                      " is no date between 1980 and 2107");
}

}  // namespace

bool TextIsBroken(int32_t offset, uint16_t length, int64_t verbose_size) {
  // Tested before the sign, so offset -5 with length 0 is not broken.
  if (length == 0 || offset == -1) return false;
  if (offset < 0) return true;
  // Widened first, as a sum near 2147483647 would overflow 32 bits. Offset 100 with length 50 fits
  // a store of 150 bytes, not one of 149.
  return static_cast<int64_t>(offset) + length > verbose_size;
}

bool IsBoardDay(DayNumber day) {
  // Both limits are worked out once, on the first call, and are themselves valid days.
  static const DayNumber kFirst = DayFromDate(1, 1, 1980);
  static const DayNumber kLast = DayFromDate(12, 31, 2107);
  return day >= kFirst && day <= kLast;
}

bool RecordIsSound(const uint8_t* record, int64_t verbose_size) {
  if (record[kNameLength] > FileEntry::kNameRoom ||
      record[kDescriptionLength] > FileEntry::kDescriptionRoom ||
      record[kUploaderNameLength] > FileEntry::kUploaderNameRoom)
    return false;
  EntryView view = ViewFileEntry(record);
  return !TextIsBroken(view.verbose_offset, view.verbose_length, verbose_size) &&
         IsBoardDay(view.end_day) && IsBoardDay(view.added_day) && IsBoardDay(view.file_day);
}

std::vector<std::string> RecordProblems(const FileEntry& entry, int64_t verbose_size) {
  std::vector<std::string> problems;
  CheckLengthByte(entry, kNameLength, FileEntry::kNameRoom, "name", &problems);
  CheckLengthByte(entry, kDescriptionLength, FileEntry::kDescriptionRoom, "description", &problems);
  CheckLengthByte(entry, kUploaderNameLength, FileEntry::kUploaderNameRoom, "uploader name",
                  &problems);
  if (TextIsBroken(entry.verbose_offset, entry.verbose_length, verbose_size)) {
    // A broken text has either a negative offset or an end past the store, so the else branch is
    // the second case.
    if (entry.verbose_offset < 0) {
      problems.push_back("text offset " + std::to_string(entry.verbose_offset) +
                         " is negative (length " + std::to_string(entry.verbose_length) + ")");
    } else {
      problems.push_back("text pointer outside VERBOSE.DAT: offset " +
                         std::to_string(entry.verbose_offset) + ", length " +
                         std::to_string(entry.verbose_length) + ", VERBOSE.DAT holds " +
                         std::to_string(verbose_size) + " bytes");
    }
  }
  CheckDay(entry.end_day, "end", &problems);
  CheckDay(entry.added_day, "added", &problems);
  CheckDay(entry.file_day, "file", &problems);
  return problems;
}

}  // namespace qfx
