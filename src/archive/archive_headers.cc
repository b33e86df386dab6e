#include "archive/archive_headers.h"

#include <cstddef>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/read_at.h"
#include "platform/coding.h"
#include "platform/crc32.h"
#include "platform/dos_error.h"

namespace qfx {

namespace {

// ARJ: every header is 0x60 0xEA, a basic header of at most 2,600 bytes
// with its CRC-32, then extended headers (size, data, CRC-32) ended by a
// zero size. A file header's packed data follows.
constexpr size_t kArjMaxBasic = 2600;
constexpr size_t kArjMinFirst = 30;
constexpr int kArjMaxExtended = 256;

constexpr uint8_t kArjGarbled = 0x01;
constexpr uint8_t kArjVolume = 0x04;   // continues in the next volume
constexpr uint8_t kArjExtFile = 0x08;  // continued from the previous one
constexpr uint8_t kArjMainType = 2;
constexpr uint8_t kArjBinary = 0;
constexpr uint8_t kArjText = 1;

enum class HeaderRead { kHeader, kEnd, kBad };

// Reads the header at *pos into *basic and moves *pos past its extended
// headers.
HeaderRead ReadArjHeader(File& file, int64_t file_size, int64_t* pos, std::vector<uint8_t>* basic) {
  uint8_t lead[4];
  if (!ReadAt(file, *pos, lead, sizeof lead)) return HeaderRead::kBad;
  if (lead[0] != 0x60 || lead[1] != 0xEA) return HeaderRead::kBad;
  size_t size = DecodeFixed16(lead + 2);
  if (size == 0) return HeaderRead::kEnd;
  if (size > kArjMaxBasic || size < kArjMinFirst) return HeaderRead::kBad;
  basic->resize(size + 4);
  if (!ReadAt(file, *pos + 4, basic->data(), basic->size())) return HeaderRead::kBad;
  if (Crc32Update(0, basic->data(), size) != DecodeFixed32(basic->data() + size))
    return HeaderRead::kBad;
  basic->resize(size);
  if ((*basic)[0] < kArjMinFirst || (*basic)[0] > size) return HeaderRead::kBad;
  int64_t at = *pos + 4 + static_cast<int64_t>(size) + 4;
  for (int count = 0;; ++count) {
    if (count > kArjMaxExtended) return HeaderRead::kBad;
    uint8_t ext[2];
    if (!ReadAt(file, at, ext, sizeof ext)) return HeaderRead::kBad;
    at += 2;
    uint32_t ext_size = DecodeFixed16(ext);
    if (ext_size == 0) break;
    at += ext_size + 4;
    if (at > file_size) return HeaderRead::kBad;
  }
  *pos = at;
  return HeaderRead::kHeader;
}

// ARC: 0x1A, a method byte (0 ends the archive), a 13-byte name, the
// packed size, date, time, CRC-16 and, but for method 1, the original size.
constexpr size_t kArcNameRoom = 13;
constexpr uint8_t kArcOldStored = 1;
constexpr uint8_t kArcFirstInfo = 20;  // 20-29: archive information, no member
constexpr uint8_t kArcDirectory = 30;  // its data is the directory's own archive
constexpr uint8_t kArcDirectoryEnd = 31;

}  // namespace

std::optional<MemberHeader> FindArjDescription(File& file) {
  int64_t file_size = 0;
  if (file.Size(&file_size) != kDosOk) return std::nullopt;
  int64_t pos = 0;
  std::vector<uint8_t> basic;
  if (ReadArjHeader(file, file_size, &pos, &basic) != HeaderRead::kHeader) return std::nullopt;
  if (basic[6] != kArjMainType) return std::nullopt;

  for (;;) {
    HeaderRead read = ReadArjHeader(file, file_size, &pos, &basic);
    if (read != HeaderRead::kHeader) return std::nullopt;
    uint8_t first = basic[0];
    uint8_t flags = basic[4];
    uint8_t type = basic[6];
    int64_t packed = DecodeFixed32(basic.data() + 12);
    int64_t original = DecodeFixed32(basic.data() + 16);
    size_t name_end = first;
    while (name_end < basic.size() && basic[name_end] != 0) ++name_end;
    if (name_end == basic.size()) return std::nullopt;
    std::string name(basic.begin() + first, basic.begin() + static_cast<std::ptrdiff_t>(name_end));

    int64_t next = pos + packed;
    if (next > file_size) return std::nullopt;
    if (IsDescriptionName(name)) {
      if (type != kArjBinary && type != kArjText) return std::nullopt;
      if ((flags & (kArjGarbled | kArjVolume | kArjExtFile)) != 0) return std::nullopt;
      // A stored name with the trailing "/" of a directory is no file.
      if (name.back() == '/') return std::nullopt;
      return MemberHeader{name, original};
    }
    pos = next;
  }
}

std::optional<MemberHeader> FindArcDescription(File& file) {
  int64_t file_size = 0;
  if (file.Size(&file_size) != kDosOk) return std::nullopt;
  int64_t pos = 0;
  for (;;) {
    uint8_t header[29];
    if (!ReadAt(file, pos, header, 2)) return std::nullopt;
    if (header[0] != 0x1A) return std::nullopt;
    uint8_t method = header[1];
    if (method == 0) return std::nullopt;
    size_t header_size = method == kArcOldStored ? 25 : 29;
    if (!ReadAt(file, pos + 2, header + 2, header_size - 2)) return std::nullopt;
    size_t name_length = 0;
    while (name_length < kArcNameRoom && header[2 + name_length] != 0) ++name_length;
    std::string name(reinterpret_cast<const char*>(header + 2), name_length);
    int64_t packed = DecodeFixed32(header + 15);
    int64_t original = method == kArcOldStored ? packed : DecodeFixed32(header + 25);

    int64_t next = pos + static_cast<int64_t>(header_size) + packed;
    if (next > file_size) return std::nullopt;
    if (method == kArcDirectoryEnd) return std::nullopt;
    bool member = method < kArcFirstInfo;
    if (IsDescriptionName(name) && (member || method == kArcDirectory)) {
      if (!member || name.back() == '/') return std::nullopt;
      return MemberHeader{name, original};
    }
    pos = next;
  }
}

}  // namespace qfx
