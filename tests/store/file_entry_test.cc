/*
 * Pins the byte layout of a stored file record and the promise that decoding and encoding again
 * lose nothing. A record laid out at literal offsets and an entry holding the same values describe
 * the layout twice, independently, and are compared in both directions. Untidy, oversize and
 * seeded random records then show that an entry encodes back to the bytes it was read from until a
 * field changes, and that the change reaches that field's bytes alone. The views and the flag set
 * are checked against the same values.
 */
#include "store/file_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>

#include "support/entry_values.h"

namespace qfx {
namespace {

using Record = std::array<uint8_t, FileEntry::kSize>;

// The offset is a copy that advances with the bytes, so they land in the order listed: a caller
// spells a number low byte first. Nothing checks the range, so offset plus count must stay within
// the record.
void Put(Record& r, size_t offset, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) r[offset++] = b;
}
// Stores the length byte, then the characters, with no terminator and no padding. The text is not
// cut here, so it must fit its room, and bytes past it keep what the record held before.
void PutText(Record& r, size_t offset, const std::string& text) {
  r[offset] = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) r[offset + 1 + i] = static_cast<uint8_t>(text[i]);
}

// A record laid out by hand, field by field at its offset.
Record HandMadeRecord() {
  // Starting from zeros fixes the unused tail of each text at zero, which the test of encoding a
  // new entry relies on when it compares whole records.
  Record r{};
  PutText(r, 0, "DOOM12.ZIP");            // name, 13 bytes
  // 0x29 is 1 + 8 + 32, so bits 0, 3 and 5 are set.
  r[13] = 0x29;                           // flags: Validated, Hatched, Free
  PutText(r, 14, "Doom shareware");       // description, 61 bytes
  // Read low byte first this is 0x00202F9E, which is 2109342.
  Put(r, 75, {0x9E, 0x2F, 0x20, 0x00});   // size 2109342
  Put(r, 79, {0x10, 0x32, 0x54, 0x76});   // verbose_offset 0x76543210
  Put(r, 83, {0xFE, 0xFF, 0xFF, 0xFF});   // points -2
  Put(r, 87, {0x39, 0x00, 0x00, 0x00});   // downloads 57
  Put(r, 91, {0x18, 0x67, 0x25, 0x00});   // end_day 2451224
  Put(r, 95, {0x1A, 0x60, 0x25, 0x00});   // added_day 2449434
  Put(r, 99, {0x00, 0x00, 0x00, 0x80});   // uploader_number INT32_MIN
  PutText(r, 103, "Jane Q Uploader");     // uploader_name, 36 bytes
  // Four different bytes make a swapped byte order show: reversed, this would read as 0x01020304.
  Put(r, 139, {0x01, 0x02, 0x03, 0x04});  // file_day 0x04030201
  Put(r, 143, {0x34, 0x12});              // verbose_length 0x1234
  Put(r, 145, {1, 2, 3, 4, 5});           // reserved
  return r;
}

// The decoded twin of HandMadeRecord. The two must be changed together, since the decoding and
// encoding tests compare one with the other. The values are written out rather than taken from the
// bytes, so a mistake in the decoder cannot hide in both.
FileEntry HandMadeEntry() {
  FileEntry e;
  e.name = "DOOM12.ZIP";
  e.flags = FlagSet(0x29);
  e.description = "Doom shareware";
  e.size = 2109342;
  e.verbose_offset = 0x76543210;
  e.points = -2;
  e.downloads = 57;
  e.end_day = 2451224;
  e.added_day = 2449434;
  e.uploader_number = INT32_MIN;
  e.uploader_name = "Jane Q Uploader";
  e.file_day = 0x04030201;
  e.verbose_length = 0x1234;
  e.reserved = {1, 2, 3, 4, 5};
  return e;
}

Record Encode(const FileEntry& e) {
  Record r;
  // The filler makes a byte that the encoder leaves unwritten show up as 0xCC; starting from zeros
  // would hide it wherever zero is expected.
  r.fill(0xCC);
  EncodeFileEntry(e, r.data());
  return r;
}

// Taking the shared FixedFields lets this compare two entries as well as a view with an entry. The
// texts are left out, and callers compare them on their own.
void ExpectSameFixedFields(const FixedFields& a, const FixedFields& b) {
  EXPECT_EQ(a.flags.bits(), b.flags.bits());
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.verbose_offset, b.verbose_offset);
  EXPECT_EQ(a.points, b.points);
  EXPECT_EQ(a.downloads, b.downloads);
  EXPECT_EQ(a.end_day, b.end_day);
  EXPECT_EQ(a.added_day, b.added_day);
  EXPECT_EQ(a.uploader_number, b.uploader_number);
  EXPECT_EQ(a.file_day, b.file_day);
  EXPECT_EQ(a.verbose_length, b.verbose_length);
}

void ExpectSameFields(const FileEntry& a, const FileEntry& b) {
  ExpectSameFixedFields(a, b);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.description, b.description);
  EXPECT_EQ(a.uploader_name, b.uploader_name);
  EXPECT_EQ(a.reserved, b.reserved);
}

TEST(FileEntryTest, DecodesEveryFieldAtItsOffset) {
  Record r = HandMadeRecord();
  ExpectSameFields(DecodeFileEntry(r.data()), HandMadeEntry());
}

TEST(FileEntryTest, EncodesANewEntryAtTheOffsetsWithZerosPastTheTexts) {
  EXPECT_EQ(Encode(HandMadeEntry()), HandMadeRecord());
}

// The rooms are 12, 60 and 35 characters. The last one kept sits at offset plus length: 0 + 12 =
// 12, 14 + 60 = 74 and 103 + 35 = 138. The byte after each belongs to the next field and must
// still hold that field's default.
TEST(FileEntryTest, EncodeCutsLongTexts) {
  FileEntry e;
  e.name = "ABCDEFGHIJKLMNOP";
  e.description = std::string(70, 'd');
  e.uploader_name = std::string(40, 'u');
  Record r = Encode(e);
  EXPECT_EQ(r[0], 12);
  EXPECT_EQ(r[12], 'L');
  EXPECT_EQ(r[13], 0);  // flags, not the name's 13th character
  EXPECT_EQ(r[14], 60);
  EXPECT_EQ(r[74], 'd');
  EXPECT_EQ(r[75], 0);
  EXPECT_EQ(r[103], 35);
  EXPECT_EQ(r[138], 'u');
  EXPECT_EQ(r[139], 0);
  // A new entry has no verbose text.
  EXPECT_EQ(r[79], 0xFF);
  // The first and last bytes of verbose_offset are looked at; four bytes of 0xFF are -1 as a
  // little-endian int32.
  EXPECT_EQ(r[82], 0xFF);
}

// A stored record as another writer may leave it: garbage past the texts'
// lengths, length bytes above their rooms, bits 6 and 7 set.
Record UntidyRecord() {
  Record r = HandMadeRecord();
  // The length byte and ten characters fill bytes 0 to 10, so the unused room begins at 11. The
  // same sum gives 14 + 1 + 14 = 29 and 103 + 1 + 15 = 119 for the other two texts.
  for (size_t i = 11; i < 13; ++i) r[i] = static_cast<uint8_t>(0xA0 + i);    // past "DOOM12.ZIP"
  for (size_t i = 29; i < 75; ++i) r[i] = static_cast<uint8_t>(i);           // past the description
  for (size_t i = 119; i < 139; ++i) r[i] = static_cast<uint8_t>(0x80 | i);  // past the uploader
  // 0x29 with 0xC0 added is 0xE9, the value a decoded entry must still carry.
  r[13] |= 0xC0;
  return r;
}

// The round trip has to bring back bytes that no field describes, such as garbage past a text or a
// length byte above its room. An encoder working from the field values alone would fail here.
TEST(FileEntryTest, DecodedThenEncodedIsByteIdentical) {
  std::vector<Record> records = {HandMadeRecord(), UntidyRecord()};
  Record oversize = UntidyRecord();
  oversize[0] = 200;    // name length above 12
  oversize[14] = 61;    // description length above 60
  oversize[103] = 255;  // uploader length above 35
  records.push_back(oversize);
  // The fixed seed gives the same records on every run, so a failure can be repeated. Random bytes
  // also produce length bytes far above the rooms.
  std::mt19937 random(42);
  for (int i = 0; i < 200; ++i) {
    Record r;
    for (uint8_t& b : r) b = static_cast<uint8_t>(random());
    records.push_back(r);
  }
  for (const Record& r : records) {
    FileEntry e = DecodeFileEntry(r.data());
    ASSERT_EQ(Encode(e), r);
    // Decoding the result again gives the same fields.
    Record again = Encode(e);
    ExpectSameFields(DecodeFileEntry(again.data()), e);
  }
}

// A view of the bytes, or of the decoded entry, holds what decoding gives.
TEST(FileEntryTest, ViewsReadWhatDecodingReads) {
  std::vector<Record> records = {HandMadeRecord(), UntidyRecord()};
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    Record r;
    for (uint8_t& b : r) b = static_cast<uint8_t>(random());
    records.push_back(r);
  }
  for (const Record& r : records) {
    FileEntry e = DecodeFileEntry(r.data());
    // One view is taken from the raw bytes and one from the decoded entry, and both must agree
    // with e, including where a random length byte exceeds its room.
    for (const EntryView& v : {ViewFileEntry(r.data()), ViewOf(e)}) {
      ExpectSameFixedFields(v, e);
      EXPECT_EQ(v.name, e.name);
      EXPECT_EQ(v.description, e.description);
      EXPECT_EQ(v.uploader_name, e.uploader_name);
    }
  }
}

TEST(FileEntryTest, EncodesAsReadUntilAFieldChanges) {
  for (const Record& r : {HandMadeRecord(), UntidyRecord()}) {
    FileEntry e;
    DecodeFileEntry(r.data(), &e);
    EXPECT_TRUE(EncodesAsRead(e));
    FileEntry same_value = e;
    // Assigning an equal text must not count as a change, so the check has to go by value and not
    // by whether a field was assigned.
    same_value.description = std::string(e.description);  // the same text again
    EXPECT_TRUE(EncodesAsRead(same_value));
    FileEntry changed = e;
    changed.downloads += 1;
    EXPECT_FALSE(EncodesAsRead(changed));
    changed = e;
    // Flipping a bit with XOR changes the flags whatever they were; setting bit 5 would change
    // nothing here, as 0x29 already has it.
    changed.flags = FlagSet(static_cast<uint8_t>(e.flags.bits() ^ 0x20));
    EXPECT_FALSE(EncodesAsRead(changed));
  }
  FileEntry fresh;  // nothing was read: its image is all zeros
  fresh.name = "NEW.ZIP";
  EXPECT_FALSE(EncodesAsRead(fresh));
}

TEST(FileEntryTest, OversizeLengthsReadAsTheRoom) {
  Record r = UntidyRecord();
  r[0] = 200;
  r[14] = 61;
  r[103] = 255;
  FileEntry e = DecodeFileEntry(r.data());
  EXPECT_EQ(e.name.size(), 12u);
  // The two characters after these ten are the garbage bytes at 11 and 12, since a length of 200
  // is read as the full room of 12.
  EXPECT_EQ(e.name.substr(0, 10), "DOOM12.ZIP");
  EXPECT_EQ(e.description.size(), 60u);
  EXPECT_EQ(e.uploader_name.size(), 35u);
  // Bits 6 and 7 name no flag in FlagSetTest, yet they must survive decoding.
  EXPECT_EQ(e.flags.bits(), 0xE9);
}

TEST(FileEntryTest, ChangingOneFieldChangesOnlyItsBytes) {
  // The offset and width span a field's bytes, with the length byte counted for a text. The spans
  // adjoin from 0 to 145 + 5 = 150, so no byte goes unchecked. Each change must give a value the
  // untidy record does not already hold, or the test that the bytes differ would fail.
  struct Case {
    const char* field;
    size_t offset, width;
    std::function<void(FileEntry&)> change;
  } cases[] = {
      {"name", 0, 13, [](FileEntry& e) { e.name = "NEW.ZIP"; }},
      {"flags", 13, 1, [](FileEntry& e) { e.flags.Add(Flag::kOffline); }},
      {"description", 14, 61, [](FileEntry& e) { e.description = "Other"; }},
      {"size", 75, 4, [](FileEntry& e) { e.size = 1; }},
      {"verbose_offset", 79, 4, [](FileEntry& e) { e.verbose_offset = -1; }},
      {"points", 83, 4, [](FileEntry& e) { e.points = 7; }},
      {"downloads", 87, 4, [](FileEntry& e) { e.downloads = 0; }},
      {"end_day", 91, 4, [](FileEntry& e) { e.end_day = 1; }},
      {"added_day", 95, 4, [](FileEntry& e) { e.added_day = 1; }},
      {"uploader_number", 99, 4, [](FileEntry& e) { e.uploader_number = 1; }},
      {"uploader_name", 103, 36, [](FileEntry& e) { e.uploader_name = "Sysop"; }},
      {"file_day", 139, 4, [](FileEntry& e) { e.file_day = 1; }},
      {"verbose_length", 143, 2, [](FileEntry& e) { e.verbose_length = 0; }},
      {"reserved", 145, 5, [](FileEntry& e) { e.reserved = {}; }},
  };
  // With lengths above their rooms, a change to downloads, say, must still leave 200 in byte 0 and
  // not tidy it to 12.
  Record oversize = UntidyRecord();
  oversize[0] = 200;
  oversize[14] = 61;
  oversize[103] = 255;
  for (const Record& original : {UntidyRecord(), oversize}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.field);
      FileEntry e = DecodeFileEntry(original.data());
      c.change(e);
      Record changed = Encode(e);
      for (size_t i = 0; i < FileEntry::kSize; ++i) {
        bool inside = i >= c.offset && i < c.offset + c.width;
        if (!inside) {
          EXPECT_EQ(changed[i], original[i]) << "byte " << i;
        }
      }
      EXPECT_NE(changed, original);
      ExpectSameFields(DecodeFileEntry(changed.data()), e);
    }
  }
}

TEST(FileEntryTest, AChangedTextIsStoredCleanly) {
  // A text written anew has zeros past its length, whatever was there.
  Record r = UntidyRecord();
  FileEntry e = DecodeFileEntry(r.data());
  e.description = "Short";
  Record changed = Encode(e);
  EXPECT_EQ(changed[14], 5);
  // The length byte at 14 and five characters end at 19, so the cleared room runs from 20 to 74.
  for (size_t i = 20; i < 75; ++i) EXPECT_EQ(changed[i], 0) << i;
}

TEST(FlagSetTest, ElementNIsBitN) {
  struct Case {
    Flag flag;
    uint8_t bit;
  } cases[] = {{Flag::kValidated, 1}, {Flag::kOffline, 2},    {Flag::kResume, 4},
               {Flag::kHatched, 8},   {Flag::kProtected, 16}, {Flag::kFree, 32}};
  for (const auto& c : cases) {
    FlagSet set;
    set.Add(c.flag);
    EXPECT_EQ(set.bits(), c.bit);
    EXPECT_TRUE(set.Has(c.flag));
    // Removing is tried on a full set to show that the other bits stay: taking out kFree leaves
    // 0xFF & ~32 = 0xDF.
    FlagSet all(0xFF);
    all.Remove(c.flag);
    EXPECT_EQ(all.bits(), 0xFF & ~c.bit);
    EXPECT_FALSE(all.Has(c.flag));
  }
}

}  // namespace
}  // namespace qfx
