// Writes the seeds that are records, stores or archives, built with the
// encoders: qfx_fuzz_seeds TARGET DIR. Text seeds are files in corpus/.
#include <archive.h>
#include <archive_entry.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/coding.h"
#include "store/day_number.h"
#include "store/dos_text.h"
#include "store/file_entry.h"
#include "store/verbose_store.h"

namespace {

using qfx::FileEntry;

// The directory must exist already. A failed open leaves the stream in a failed state, so the one
// test after the write catches that too.
void Save(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "qfx_fuzz_seeds: cannot write %s/%s\n", dir.c_str(), name.c_str());
    std::exit(1);
  }
}

// The stored form of a FILE_ID.DIZ text, as the add command appends it.
std::string StoredText(std::string_view diz, uint16_t* length) {
  qfx::DosTextReader reader(diz);
  qfx::VerboseText text = qfx::ComposeVerboseText(reader);
  *length = text.length;
  return text.bytes;
}

FileEntry Entry(const std::string& name, int32_t size, const std::string& description) {
  FileEntry entry;
  entry.name = name;
  entry.description = description;
  entry.size = size;
  // Whole kilobytes, rounded toward zero: 123456 gives 120, and 999 gives 0.
  entry.points = size / 1024;
  entry.flags.Add(qfx::Flag::kValidated);
  entry.flags.Add(qfx::Flag::kHatched);
  entry.added_day = qfx::DayFromDate(3, 22, 1994);
  entry.end_day = qfx::DayFromDate(12, 31, 1999);
  entry.file_day = qfx::DayFromDate(2, 29, 1992);
  entry.uploader_number = 1;
  entry.uploader_name = "Sysop";
  return entry;
}

// EncodeFileEntry writes into the string's own storage, so the string must have its full size
// first.
std::string Record(const FileEntry& entry) {
  std::string bytes(FileEntry::kSize, '\0');
  qfx::EncodeFileEntry(entry, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

// Each seed follows the input layout of the file entry target: a record, one byte of display
// switches, then the store.
void FileEntrySeeds(const std::string& dir) {
  uint16_t length = 0;
  std::string store = StoredText("A fine game\r\n\r\nFor two players\r\n", &length);

  FileEntry with_text = Entry("GAME.ZIP", 123456, "A game of skill");
  with_text.verbose_offset = 0;
  with_text.verbose_length = length;
  Save(dir, "with-text", Record(with_text) + '\0' + store);

  FileEntry hidden = Entry("NEW.ARJ", 999, "Not yet checked");
  // Replaces the flags that Entry added. The '\3' below turns on both show_unvalidated and
  // show_flags, and with no bytes after it the store is empty.
  hidden.flags = qfx::FlagSet(0x3E);
  Save(dir, "unvalidated-shown", Record(hidden) + '\3');

  FileEntry past = Entry("LOST.LZH", 2048, "");
  // This text would end at byte 50, while the text the store is composed from has 32 bytes.
  past.verbose_offset = 40;
  past.verbose_length = 10;
  Save(dir, "text-past-store", Record(past) + '\0' + store);

  // Length bytes above their rooms, and dates far from any calendar.
  std::string odd = Record(Entry("X", -1, "Y"));
  odd[0] = static_cast<char>(200);
  odd[14] = static_cast<char>(255);
  odd[103] = static_cast<char>(99);
  // Written over the encoded record, four bytes each, so the two values fill bytes 91 to 94 and 95
  // to 98.
  qfx::EncodeSigned32(reinterpret_cast<uint8_t*>(odd.data()) + 91, INT32_MIN);
  qfx::EncodeSigned32(reinterpret_cast<uint8_t*>(odd.data()) + 95, INT32_MAX);
  Save(dir, "odd-fields", odd + '\2');
}

// A mode byte, a count byte, the reads, the store.
std::string VerboseSeed(uint8_t mode, const std::vector<std::pair<int32_t, uint16_t>>& reads,
                        const std::string& store) {
  std::string bytes;
  bytes.push_back(static_cast<char>(mode));
  // Holds the number of reads less one, so a single read is stored as 0. reads must not be empty,
  // since the subtraction would wrap and store 255.
  bytes.push_back(static_cast<char>(reads.size() - 1));
  for (const auto& [offset, length] : reads) {
    // Each read takes six bytes: a signed 32-bit offset, then a 16-bit length.
    std::string place(6, '\0');
    qfx::EncodeSigned32(reinterpret_cast<uint8_t*>(place.data()), offset);
    qfx::EncodeFixed16(reinterpret_cast<uint8_t*>(place.data()) + 4, length);
    bytes += place;
  }
  return bytes + store;
}

void VerboseLinesSeeds(const std::string& dir) {
  uint16_t first = 0;
  uint16_t second = 0;
  std::string store = StoredText("AB\r\nCD\r\n", &first);
  std::string more = StoredText("One\r\n\r\nThree, after an empty line\r\n\r\n", &second);
  std::string both = store + more;
  // The second text begins where the first ends, so the size of the first is its offset in both.
  int32_t at_second = static_cast<int32_t>(store.size());
  Save(dir, "first-text", VerboseSeed(3, {{0, first}}, both));
  Save(dir, "both-texts", VerboseSeed(3, {{0, first}, {at_second, second}}, both));
  Save(dir, "back-and-forth",
       VerboseSeed(3, {{at_second, second}, {0, first}, {at_second, second}}, both));
  Save(dir, "none", VerboseSeed(3, {{-1, 0}}, both));
  Save(dir, "past-end", VerboseSeed(3, {{2, 60}}, both));
  // An offset far past the store with a length of 0, followed by an ordinary read.
  Save(dir, "empty-past-end", VerboseSeed(3, {{1000, 0}, {0, first}}, both));
  // One line of 399 letters and its '\r' make up the 400 bytes asked for, well over the 255
  // characters a DOS text line may hold.
  Save(dir, "long-line", VerboseSeed(3, {{0, 400}}, std::string(399, 'L') + '\r'));
  // 65535 is the largest length 16 bits can hold; the second read, 60000 to 62000, lies inside the
  // range of the first.
  Save(dir, "past-buffer", VerboseSeed(6, {{0, 65535}, {60000, 2000}}, both));
  Save(dir, "append-between", VerboseSeed(11, {{0, first}, {at_second, 41}, {0, first}}, both));
}

// Archives holding a FILE_ID.DIZ, one of each format the reader walks.
constexpr std::string_view kDiz = "FILE_ID.DIZ";
constexpr std::string_view kDizText = "A fine game\r\nFor two players\r\n";

uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // The bracketed term is all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// CRC-16 with the reflected polynomial 0xA001 and no start value, as LHA
// and ARC keep it.
uint16_t Crc16(std::string_view bytes) {
  uint16_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc >> 1) ^ (0xA001u & (0u - (crc & 1u))));
  }
  return crc;
}

// Low byte first: 0x1234 is written as 34 12. Bits above the lower 16 are dropped.
void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The year counts from 1980, hence 14. The upper half is the date, 0x1C76, which ArcMember takes
// by itself; the lower half is the time, zero for midnight.
constexpr uint32_t kDosStamp = (14u << 25) | (3u << 21) | (22u << 16);  // 03-22-1994 00:00

// A ZIP from libarchive's writer; members are (name, text), deflated or stored.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& members, bool deflate) {
  // Fixed room for the whole archive; the memory writer does not grow it.
  std::vector<char> buffer(64 * 1024);
  size_t used = 0;
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, deflate ? "zip:compression=deflate" : "zip:compression=store");
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& [name, text] : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(text.size()));
    archive_entry_set_mtime(entry, 764294400, 0);
    archive_write_header(a, entry);
    archive_write_data(a, text.data(), text.size());
    archive_entry_free(entry);
  }
  // The central directory is written on close, so used is final just after this call.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

// An LHA member stored with -lh0- under a header of level 0, 1 or 2.
std::string LhaMember(int level, std::string_view name, std::string_view text) {
  std::string header;
  uint16_t crc = Crc16(text);
  // Level 2 has a 16-bit header size and no checksum byte, and keeps the name in an extended
  // header.
  if (level == 2) {
    std::string h = "--";  // total size, filled in below
    h += "-lh0-";
    Put32(h, static_cast<uint32_t>(text.size()));
    Put32(h, static_cast<uint32_t>(text.size()));
    Put32(h, 764294400);  // Unix time
    h.push_back(0x20);
    h.push_back(2);
    Put16(h, crc);
    h.push_back('U');
    // The size counts its own two bytes, the type byte and the name: 14 for FILE_ID.DIZ. The zero
    // size after the name ends the chain.
    Put16(h, static_cast<uint32_t>(3 + name.size()));  // the file name header
    h.push_back(0x01);
    h += name;
    Put16(h, 0);
    // Has to come last, as it counts the finished header: 40 bytes for FILE_ID.DIZ.
    h[0] = static_cast<char>(h.size() & 0xFF);
    h[1] = static_cast<char>(h.size() >> 8);
    return h + std::string(text);
  }
  std::string h = "--";  // size and checksum, filled in below
  h += "-lh0-";
  // Packed and original size are equal because the text is stored as it is.
  Put32(h, static_cast<uint32_t>(text.size()));
  Put32(h, static_cast<uint32_t>(text.size()));
  Put32(h, kDosStamp);
  h.push_back(0x20);
  h.push_back(static_cast<char>(level));
  h.push_back(static_cast<char>(name.size()));
  h += name;
  Put16(h, crc);
  // Level 1 adds a system byte and an empty extended header chain; level 0 ends with the CRC.
  if (level == 1) {
    h.push_back('M');
    Put16(h, 0);
  }
  // The size leaves out the first two bytes: 33 for FILE_ID.DIZ at level 0, 36 at level 1.
  h[0] = static_cast<char>(h.size() - 2);
  unsigned sum = 0;
  // The sum covers the same bytes as the size, so they must all be in place. The cast keeps bytes
  // above 127 from being added as negative numbers.
  for (size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
  h[1] = static_cast<char>(sum & 0xFF);
  return h + std::string(text);
}

// Main and member headers share this layout and differ in type and in what the three 32-bit fields
// mean. The fixed part is 30 bytes, matching the first byte, so the name starts at offset 30.
std::string ArjHeader(uint8_t type, std::string_view name, uint32_t packed, uint32_t original,
                      uint32_t crc) {
  std::string basic;
  basic.push_back(30);  // first header size
  basic.push_back(11);  // archiver version
  basic.push_back(1);   // version needed
  basic.push_back(0);   // host: DOS
  basic.push_back(0);   // flags
  basic.push_back(0);   // method: stored (security version in the main header)
  basic.push_back(static_cast<char>(type));
  basic.push_back(0);
  Put32(basic, kDosStamp);
  Put32(basic, packed);    // main header: modification stamp
  Put32(basic, original);  // main header: archive size
  Put32(basic, crc);       // main header: security envelope
  Put16(basic, 0);
  Put16(basic, 0);
  Put16(basic, 0);
  basic += name;
  basic.push_back('\0');
  basic.push_back('\0');  // empty comment
  std::string out = "\x60\xEA";
  // Counts the basic header alone, without the signature, this field or the CRC: 40 for GAME.ARJ.
  Put16(out, static_cast<uint32_t>(basic.size()));
  out += basic;
  Put32(out, Crc32(basic));
  Put16(out, 0);  // no extended header
  return out;
}

std::string Arj(std::string_view text) {
  uint32_t size = static_cast<uint32_t>(text.size());
  // A main header, a three-byte member to step over, then the description under a lower-case name.
  // The closing signature with size 0 ends the archive; its length is given because the literal
  // contains zero bytes.
  return ArjHeader(2, "GAME.ARJ", 0, 0, 0) + ArjHeader(1, "README.TXT", 3, 3, Crc32("abc")) +
         "abc" + ArjHeader(0, "file_id.diz", size, size, Crc32(text)) + std::string(text) +
         std::string("\x60\xEA\0\0", 4);
}

std::string ArcMember(uint8_t method, std::string_view name, std::string_view text) {
  std::string out = "\x1A";
  out.push_back(static_cast<char>(method));
  // At most 12 characters in a field of 13, so a terminating zero always remains.
  std::string padded(name.substr(0, 12));
  padded.resize(13, '\0');
  out += padded;
  Put32(out, static_cast<uint32_t>(text.size()));
  Put16(out, kDosStamp >> 16);
  Put16(out, 0);
  Put16(out, Crc16(text));
  // Method 1 has no original size field, which makes its header 25 bytes instead of 29.
  if (method != 1) Put32(out, static_cast<uint32_t>(text.size()));
  return out + std::string(text);
}

void ArchiveSeeds(const std::string& dir) {
  std::string diz(kDizText);
  // The explicit length keeps the zero byte, at which a plain literal would end.
  const std::string kArcEnd("\x1A\0", 2);
  Save(dir, "zip-stored", Zip({{"README.TXT", "Read me\r\n"}, {std::string(kDiz), diz}}, false));
  Save(dir, "zip-deflated", Zip({{"file_id.diz", diz + diz + diz}}, true));
  // A name ending in a slash comes first, so a reader has to pass it to reach the real description
  // in SUB.
  Save(dir, "zip-directory", Zip({{"FILE_ID.DIZ/", ""}, {"SUB/FILE_ID.DIZ", diz}}, false));
  for (int level = 0; level <= 2; ++level) {
    // The description is the second member, so the reader must use the first one's sizes to find
    // it. A single zero byte ends the archive.
    Save(dir, "lha-level" + std::to_string(level),
         LhaMember(level, "README.TXT", "Read me\r\n") + LhaMember(level, kDiz, diz) +
             std::string(1, '\0'));
  }
  Save(dir, "arj", Arj(diz));
  // Methods 2 and 1 put both header lengths into one archive.
  Save(dir, "arc", ArcMember(2, "README.TXT", "Read me\r\n") + ArcMember(1, kDiz, diz) + kArcEnd);
  // The outer member holds a complete archive with its own end marker, and its size field spans
  // all of that.
  Save(dir, "arc-directory", ArcMember(30, kDiz, ArcMember(2, kDiz, diz) + kArcEnd) + kArcEnd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qfx_fuzz_seeds TARGET DIR\n");
    return 2;
  }
  std::string target = argv[1];
  std::string dir = argv[2];
  // A target without built seeds matches none of these and still returns 0.
  if (target == "file_entry_fuzz") FileEntrySeeds(dir);
  if (target == "verbose_lines_fuzz") VerboseLinesSeeds(dir);
  if (target == "archive_fuzz") ArchiveSeeds(dir);
  return 0;
}
