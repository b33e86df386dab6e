/*
 * Finds the CRC-32 that a RAR archive declares for one member by stepping from block header to
 * block header, without unpacking anything. Each header is read twice, first its 7 fixed bytes to
 * learn its length and then whole, so that its own checksum is tested before a data size or name
 * in it is used. Any failure on the way ends the walk with nullopt.
 */
#include "archive/rar_headers.h"

#include <string>

#include "archive/archive_reader.h"
#include "archive/read_at.h"
#include "platform/coding.h"
#include "platform/dos_error.h"

namespace qfx {

namespace {

constexpr uint8_t kMark[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr uint8_t kFileBlock = 0x74;
constexpr uint8_t kEndBlock = 0x7B;
constexpr uint16_t kLongBlock = 0x8000;  // a 32-bit data size follows the base
constexpr uint16_t kSplit = 0x0003;      // continued from or in another volume
constexpr uint16_t kLarge = 0x0100;      // 64-bit sizes
constexpr uint16_t kUnicode = 0x0200;    // the name holds a second, encoded form
constexpr size_t kBase = 7;
constexpr size_t kFileFields = 25;  // from the packed size to the attributes
// A walk that has not found the member by then gives up.
constexpr int kMaxBlocks = 100000;

}  // namespace

std::optional<uint32_t> FindRarMemberCrc(File& file, std::string_view wanted) {
  int64_t size = 0;
  if (file.Size(&size) != kDosOk) return std::nullopt;
  uint8_t mark[sizeof kMark];
  if (!ReadAt(file, 0, mark, sizeof mark) || !std::equal(mark, mark + sizeof mark, kMark)) {
    return std::nullopt;
  }
  int64_t pos = sizeof kMark;
  // Header sizes below 7 are refused in the loop, so each pass moves `pos` forward and the walk
  // cannot stand still.
  for (int count = 0; count < kMaxBlocks && pos + static_cast<int64_t>(kBase) <= size; ++count) {
    uint8_t base[kBase + 4];
    if (!ReadAt(file, pos, base, kBase)) return std::nullopt;
    const uint8_t type = base[2];
    const uint16_t flags = DecodeFixed16(base + 3);
    const uint16_t header_size = DecodeFixed16(base + 5);
    if (type == kEndBlock) return std::nullopt;
    if (header_size < kBase) return std::nullopt;
    std::string header(header_size, '\0');
    if (!ReadAt(file, pos, header.data(), header.size())) return std::nullopt;
    const auto* h = reinterpret_cast<const uint8_t*>(header.data());
    // The first two bytes hold the low 16 bits of a CRC-32 over the rest of the header; the kBase
    // check above keeps `size() - 2` from wrapping.
    if ((Crc32Update(0, h + 2, header.size() - 2) & 0xFFFF) != DecodeFixed16(h)) {
      return std::nullopt;
    }
    int64_t data_size = 0;
    if (flags & kLongBlock) {
      if (header_size < kBase + 4) return std::nullopt;
      data_size = DecodeFixed32(h + kBase);
    }
    if (type == kFileBlock) {
      // The name starts at 7 + 25 = 32, or at 40 when the high halves of the sizes come before it.
      size_t name_at = kBase + kFileFields + ((flags & kLarge) ? 8 : 0);
      if (header_size < name_at) return std::nullopt;
      if (flags & kLarge) data_size |= int64_t{DecodeFixed32(h + kBase + kFileFields)} << 32;
      size_t name_size = DecodeFixed16(h + kBase + 19);
      if (name_at + name_size > header_size) return std::nullopt;
      std::string name = header.substr(name_at, name_size);
      if (flags & kUnicode) name = name.substr(0, name.find('\0'));
      for (char& c : name) {
        if (c == '\\') c = '/';
      }
      if (IsMemberName(name, wanted)) {
        if (flags & kSplit) return std::nullopt;
        return DecodeFixed32(h + kBase + 9);
      }
    }
    // A high half with its top bit set makes the size negative, which would send the walk
    // backwards.
    if (data_size < 0) return std::nullopt;
    pos += header_size + data_size;
  }
  return std::nullopt;
}

}  // namespace qfx
