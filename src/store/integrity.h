#ifndef QFX_STORE_INTEGRITY_H_
#define QFX_STORE_INTEGRITY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "store/day_number.h"
#include "store/file_entry.h"

namespace qfx {

// What can be wrong with a record on its own, judged from its bytes and
// the length of VERBOSE.DAT.

// Whether the record's text cannot be read: a negative offset other than
// -1, or an end past the store. An empty text reads nothing wherever it
// points, and offset -1 is no text at all.
bool TextIsBroken(int32_t offset, uint16_t length, int64_t verbose_size);
// Whether the record has a text that lies in the store.
inline bool HasStoredText(int32_t offset, uint16_t length, int64_t verbose_size) {
  return length > 0 && offset >= 0 && !TextIsBroken(offset, length, verbose_size);
}

// Whether a day number is a date of the years 1980 to 2107, the dates a
// DOS date stamp can hold.
bool IsBoardDay(DayNumber day);

// Each problem of the record, as a short text ("name length byte 20 is
// larger than its field of 12"), in the order of the record's fields.
std::vector<std::string> RecordProblems(const FileEntry& entry, int64_t verbose_size);

// Whether RecordProblems would find nothing in these bytes of a record,
// told without decoding it.
bool RecordIsSound(const uint8_t* record, int64_t verbose_size);

}  // namespace qfx

#endif
