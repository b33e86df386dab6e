/*
 * Decides what kind of archive a path holds and sends each kind to the code that can read it. The
 * kind comes either from the path's last three letters or from the file's leading bytes, and it
 * alone picks the reader. One switch opens a member and a parallel one tests the whole archive, so
 * a new kind needs a case in both. Nothing is kept between calls.
 */
#include "archive/archive_kind.h"

#include <cstring>

#include "archive/outside_archivers.h"
#include "platform/ascii.h"
#include "platform/dos_error.h"

namespace qfx {

namespace {

// The length is compared first because substr throws when `at` lies past the end. "ustar" at 257
// thus needs at least 262 bytes.
bool StartsWith(std::string_view bytes, std::string_view magic, size_t at = 0) {
  return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

// The ISO 9660 volume descriptors begin 32 KiB in.
constexpr int64_t kIsoDescriptorAt = 32769;

// The order matters where marks overlap. An LHA file starting 1A 5F "-lh5-" also fits the ARC
// test, so ARC must stay last.
ArchiveKind KindOfBytes(std::string_view head) {
  using namespace std::string_view_literals;
  if (StartsWith(head, "PK\x03\x04"sv) || StartsWith(head, "PK\x05\x06"sv)) {
    return ArchiveKind::kZip;
  }
  // LHA: the method ("-lh5-", "-lz4-", ...) from byte 2, at every header level.
  if (head.size() >= 7 && head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') &&
      head[6] == '-') {
    return ArchiveKind::kLha;
  }
  if (StartsWith(head, "\x60\xEA"sv)) return ArchiveKind::kArj;
  // The sv suffix keeps the zero bytes in these signatures; a plain literal would be cut at the
  // first one. The xz mark is split in two because "\xFD7" would be taken as one hex escape.
  if (StartsWith(head, "Rar!\x1A\x07\x00"sv) || StartsWith(head, "Rar!\x1A\x07\x01\x00"sv) ||
      StartsWith(head, "7z\xBC\xAF\x27\x1C"sv) || StartsWith(head, "MSCF\0\0\0\0"sv) ||
      StartsWith(head, "\x1F\x8B"sv) || StartsWith(head, "BZh"sv) ||
      StartsWith(head,
                 "\xFD"
                 "7zXZ\0"sv) ||
      StartsWith(head, "\x28\xB5\x2F\xFD"sv) || StartsWith(head, "ustar"sv, 257)) {
    return ArchiveKind::kOther;
  }
  // ARC has the weakest mark: 0x1A and a method byte, then a name. Its own
  // header walk checks the rest.
  if (head.size() >= 2 && head[0] == '\x1A' && head[1] != 0 &&
      static_cast<unsigned char>(head[1]) < 0x80) {
    // 1A 08 ends up here, while 1A 00, an end mark with no member before it, falls through to
    // kNone.
    return ArchiveKind::kArc;
  }
  return ArchiveKind::kNone;
}

}  // namespace

// No dot is looked for, so "GAMEZIP" counts as ZIP just as "game.zip" does.
ArchiveKind KindByEnding(std::string_view path) {
  if (path.size() < 3) return ArchiveKind::kNone;
  char ending[3];
  for (int i = 0; i < 3; ++i) {
    ending[i] = AsciiUpper(path[path.size() - 3 + i]);
  }
  std::string_view e(ending, 3);
  if (e == "ZIP") return ArchiveKind::kZip;
  if (e == "LHA" || e == "LZH") return ArchiveKind::kLha;
  if (e == "ARJ") return ArchiveKind::kArj;
  if (e == "ARC") return ArchiveKind::kArc;
  return ArchiveKind::kNone;
}

ArchiveKind KindByContent(File& file) {
  char head[512];
  size_t done = 0;
  if (file.Read(0, head, sizeof head, &done) != kDosOk) return ArchiveKind::kNone;
  ArchiveKind kind = KindOfBytes(std::string_view(head, done));
  // A file that did not fill the buffer is too short to reach the ISO descriptor, so the second
  // read is skipped.
  if (kind != ArchiveKind::kNone || done < sizeof head) return kind;
  char cd[5];
  if (file.Read(kIsoDescriptorAt, cd, sizeof cd, &done) == kDosOk && done == sizeof cd &&
      std::memcmp(cd, "CD001", sizeof cd) == 0) {
    return ArchiveKind::kOther;
  }
  return ArchiveKind::kNone;
}

std::unique_ptr<MemberReader> OpenKindMember(DiskInterface& disk, const std::string& path,
                                             ArchiveKind kind, std::string_view member,
                                             Diagnostics* diagnostics) {
  switch (kind) {
    case ArchiveKind::kZip:
      return OpenArchiveMember(disk, path, ArchiveFormat::kZip, member, diagnostics);
    case ArchiveKind::kLha:
      return OpenArchiveMember(disk, path, ArchiveFormat::kLha, member, diagnostics);
    case ArchiveKind::kOther:
      return OpenArchiveMember(disk, path, ArchiveFormat::kOther, member, diagnostics);
    case ArchiveKind::kArj:
      // The comparison is exact, so `member` must be passed in upper case.
      return member == kFileIdDiz ? ExtractArjMember(disk, path, diagnostics) : nullptr;
    case ArchiveKind::kArc:
      return member == kFileIdDiz ? ExtractArcMember(disk, path, diagnostics) : nullptr;
    case ArchiveKind::kNone: break;
  }
  return nullptr;
}

ArchiveTest TestArchive(DiskInterface& disk, const std::string& path, ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kZip: return TestArchiveInProcess(disk, path, ArchiveFormat::kZip);
    case ArchiveKind::kLha: return TestArchiveInProcess(disk, path, ArchiveFormat::kLha);
    case ArchiveKind::kOther: return TestArchiveInProcess(disk, path, ArchiveFormat::kOther);
    case ArchiveKind::kArj: return TestArjArchive(disk, path);
    case ArchiveKind::kArc: return TestArcArchive(disk, path);
    case ArchiveKind::kNone: break;
  }
  return {};
}

ArchiveKind RecogniseArchive(DiskInterface& disk, const std::string& path, Recognition how) {
  // The name alone decides here, and the disk is not touched.
  if (how == Recognition::kByEnding) return KindByEnding(path);
  std::unique_ptr<File> file;
  if (disk.Open(path, OpenMode::kRead, &file) != kDosOk) return ArchiveKind::kNone;
  ArchiveKind kind = KindByContent(*file);
  // Closed before returning, since the readers take the path and open the file anew.
  file->Close();
  return kind;
}

std::unique_ptr<MemberReader> OpenDescriptionMember(DiskInterface& disk, const std::string& path,
                                                    Recognition how, std::string_view member,
                                                    Diagnostics* diagnostics) {
  return OpenKindMember(disk, path, RecogniseArchive(disk, path, how), member, diagnostics);
}

}  // namespace qfx
