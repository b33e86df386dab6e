#ifndef QFX_TESTS_SUPPORT_ARCHIVE_BUILDER_H_
#define QFX_TESTS_SUPPORT_ARCHIVE_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace qfx {

// Archives made by test code, hostile ones included: ZIP, tar and ISO 9660
// with libarchive's writer, ARJ, 7z and CAB with Debian's arj, 7zz and gcab,
// LHA, ARC and RAR by small encoders.
namespace archive {

enum class Kind { kFile, kDirectory, kSymlink };

struct ZipMember {
  std::string name;
  std::string data;
  Kind kind = Kind::kFile;
  std::string link;  // for kSymlink
  // data is written this many times over, in chunks, for large members.
  uint64_t repeat = 1;
  bool deflate = true;
};

ZipMember ZipFile(const std::string& name, const std::string& data, bool deflate = true);
ZipMember ZipRepeated(const std::string& name, const std::string& data, uint64_t repeat);
ZipMember ZipLink(const std::string& name, const std::string& target);
ZipMember ZipDirectory(const std::string& name);

// An archive of the members in order; a passphrase encrypts every file.
std::string ZipBytes(const std::vector<ZipMember>& members, const std::string& passphrase = "");

// A ZIP holding just a FILE_ID.DIZ with this text.
inline std::string ZipWithDiz(const std::string& diz) {
  return ZipBytes({ZipFile("FILE_ID.DIZ", diz)});
}

// Sets the Unix mode of the named member in the central directory, where
// the reader takes the file type from (a device cannot be written).
void SetZipMode(std::string& zip, const std::string& name, uint32_t mode);

struct LhaMember {
  LhaMember(std::string member_name, std::string member_data, int32_t mode = -1,
            std::string how = "-lh0-")
      : name(std::move(member_name)),
        data(std::move(member_data)),
        method(std::move(how)),
        unix_mode(mode) {}
  std::string name;  // may hold "/" for folders
  std::string data;
  std::string method;  // "-lh0-" stored; "-lhd-" for a directory
  int32_t unix_mode;   // -1: none recorded
};

// A level 2 archive (CRC-checked headers).
std::string LhaBytes(const std::vector<LhaMember>& members);

struct ArcMember {
  ArcMember(std::string member_name, std::string member_data, uint8_t how = 2,
            int64_t declared = -1)
      : name(std::move(member_name)),
        data(std::move(member_data)),
        method(how),
        declared_size(declared) {}
  std::string name;  // up to 12 characters
  std::string data;
  uint8_t method;         // 2 stored; 30 a folder, whose data is its own archive
  int64_t declared_size;  // -1: the true size
};

std::string ArcBytes(const std::vector<ArcMember>& members, bool end_marker = true);

// Runs `arj a` with extra switches in `dir` on the given names (relative to
// dir) and returns the archive.
std::string ArjPack(const std::string& dir, const std::vector<std::string>& switches,
                    const std::vector<std::string>& names);

// An ARJ archive split into its main header and its members, each with its
// headers and data, so that members can be renamed, flagged and joined.
struct ArjArchive {
  std::string main;
  std::vector<std::string> members;
  std::string Bytes() const;  // with the end marker
};
ArjArchive SplitArj(const std::string& bytes);
std::string MemberName(const std::string& member);
// Rebuilds the member's basic header with a new name and its CRC.
void RenameArjMember(std::string& member, const std::string& name);
void SetArjFlags(std::string& member, uint8_t flags);
void SetArjOriginalSize(std::string& member, uint32_t size);
void SetArjType(std::string& member, uint8_t type);
void SetArjHostOs(std::string& member, uint8_t host);
// Puts one extended header (such as arj's "U" header of a link) in place
// of the member's own.
void SetArjExtended(std::string& member, const std::string& data);

// A member of a tar, ISO 9660, 7z or CAB archive. Names may hold "/" for
// folders, which are made as needed.
struct Member {
  std::string name;
  std::string data;
  Kind kind = Kind::kFile;
  std::string link;       // kSymlink: its target
  bool hardlink = false;  // tar: a hard link to `link`
};
Member MemberFile(const std::string& name, const std::string& data);
Member MemberLink(const std::string& name, const std::string& target);
Member MemberDirectory(const std::string& name);

enum class Filter { kNone, kGzip, kBzip2, kXz, kZstd };
std::string TarBytes(const std::vector<Member>& members, Filter filter = Filter::kGzip);
std::string IsoBytes(const std::vector<Member>& members);

// Lays the members out in a fresh folder and packs them with Debian's 7zz
// (links kept as links), with extra switches ("-mx0" to store, "-pSECRET"
// to encrypt), in the order given.
std::string SevenZipBytes(const std::vector<Member>& members,
                          const std::vector<std::string>& switches = {});
// The same with Debian's gcab; `compress` packs with MSZIP.
std::string CabBytes(const std::vector<Member>& members, bool compress = true);

// RAR 1.5-4.x with stored members, written here since no Debian program
// writes RAR.
struct RarMember {
  std::string name;  // "\\" or "/" between folders
  std::string data;
  uint8_t host_os = 0;         // 0 DOS, 3 Unix
  uint32_t attributes = 0x20;  // DOS attributes, or the Unix mode for host 3
  uint16_t flags = 0;          // 0x04 encrypted, 0xE0 a directory
  bool bad_crc = false;        // the data's CRC is stored wrong
};
RarMember RarFile(const std::string& name, const std::string& data);
std::string RarBytes(const std::vector<RarMember>& members);

uint16_t Crc16(const std::string& data);
uint32_t Crc32(const std::string& data);

void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace archive
}  // namespace qfx

#endif
