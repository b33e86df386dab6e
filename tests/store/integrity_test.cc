/*
 * Holds two checks of a stored record to the same verdict: a quick one on the raw bytes and a
 * fuller one that lists the problems of the decoded entry. Each case takes a sound record, plants
 * one edge value in its bytes and asks both. A rule changed in one check must be changed in the
 * other, or a case at that edge fails.
 */
#include "store/integrity.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace qfx {
namespace {

using RecordBytes = std::array<uint8_t, FileEntry::kSize>;

// A sound record: a name, a text inside a store of 100 bytes, board dates.
RecordBytes SoundRecord() {
  FileEntry entry;
  entry.name = "A.ZIP";
  entry.description = "A file";
  entry.uploader_name = "Sysop";
  entry.verbose_offset = 10;
  entry.verbose_length = 20;
  // The three days must all fall within the accepted years, so that a planted fault is the sole
  // reason for a refusal.
  entry.end_day = entry.added_day = entry.file_day = DayFromDate(6, 1, 1995);
  RecordBytes r{};
  EncodeFileEntry(entry, r.data());
  return r;
}

// Writes the day low byte first. The cast to unsigned keeps the shifts free of sign bits.
void PutDay(RecordBytes& r, size_t at, DayNumber day) {
  for (int i = 0; i < 4; ++i)
    r[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(day) >> (8 * i));
}

// The quick verdict on the bytes agrees with the decoded record's problems,
// field by field, at each edge.
TEST(IntegrityTest, SoundBytesAreWhatHasNoProblems) {
  // The sound text is 20 bytes long, so offset 80 ends exactly at 100 and 81 ends one past it.
  constexpr int64_t kStore = 100;
  struct Case {
    const char* what;
    // Faults go into the bytes because the encoder cuts texts to their rooms and so could not
    // produce a length byte of 13.
    std::function<void(RecordBytes&)> plant;
    bool sound;
  };
  const Case cases[] = {
      {"as made", [](RecordBytes&) {}, true},
      {"name length 12", [](RecordBytes& r) { r[0] = 12; }, true},
      {"name length 13", [](RecordBytes& r) { r[0] = 13; }, false},
      {"description length 60", [](RecordBytes& r) { r[14] = 60; }, true},
      {"description length 61", [](RecordBytes& r) { r[14] = 61; }, false},
      {"uploader length 35", [](RecordBytes& r) { r[103] = 35; }, true},
      {"uploader length 36", [](RecordBytes& r) { r[103] = 36; }, false},
      {"text ends at the store's end", [](RecordBytes& r) { r[79] = 80; }, true},
      {"text ends past it", [](RecordBytes& r) { r[79] = 81; }, false},
      {"no text, offset -1", [](RecordBytes& r) { r[79] = r[80] = r[81] = r[82] = 0xff; }, true},
      {"negative offset", [](RecordBytes& r) { r[79] = 0xfe, r[80] = r[81] = r[82] = 0xff; },
       false},
      {"negative offset, empty text",
       [](RecordBytes& r) {
         // These bytes are -2. Unlike -1, which stands for no text, it is refused while the length
         // is 20, but accepted once the length is zero.
         r[79] = 0xfe, r[80] = r[81] = r[82] = 0xff;
         r[143] = r[144] = 0;
       },
       true},
      {"end day 1980", [](RecordBytes& r) { PutDay(r, 91, DayFromDate(1, 1, 1980)); }, true},
      {"end day 1979", [](RecordBytes& r) { PutDay(r, 91, DayFromDate(12, 31, 1979)); }, false},
      {"added day 2107", [](RecordBytes& r) { PutDay(r, 95, DayFromDate(12, 31, 2107)); }, true},
      {"added day 2108", [](RecordBytes& r) { PutDay(r, 95, DayFromDate(1, 1, 2108)); }, false},
      {"file day 0", [](RecordBytes& r) { PutDay(r, 139, 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordBytes r = SoundRecord();
    c.plant(r);
    FileEntry entry;
    DecodeFileEntry(r.data(), &entry);
    EXPECT_EQ(RecordProblems(entry, kStore).empty(), c.sound);
    EXPECT_EQ(RecordIsSound(r.data(), kStore), c.sound);
  }
}

}  // namespace
}  // namespace qfx
