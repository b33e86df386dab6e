/*
 * Builds archives as byte strings for tests. ZIP, tar and ISO come from libarchive, whose output
 * is collected by a callback; LHA, ARC and RAR headers are put together by hand; ARJ, 7z and CAB
 * are packed by external programs in a directory and read back. Finished ZIP and ARJ bytes can
 * then be patched: an ARJ archive is split into main header and members, members are edited in
 * place with their header checksum renewed, and Bytes joins them again. Failures to build are
 * thrown as std::runtime_error.
 */
#include "support/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include "support/run_helpers.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace archive {

namespace {

// Appends the low 16 bits of v, low byte first; higher bits are dropped.
void PutLe16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void PutLe32(std::string& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}
// Overwrites two bytes that must already be there; the string does not grow.
void SetLe16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void SetLe32(std::string& s, size_t at, uint32_t v) {
  SetLe16(s, at, v & 0xFFFF);
  SetLe16(s, at + 2, v >> 16);
}
// The at() calls throw when a read runs past the end, which stops a walk over cut-off data. The
// casts through uint8_t keep bytes above 0x7F from being sign-extended.
uint32_t GetLe16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s.at(at)) | static_cast<uint32_t>(static_cast<uint8_t>(s.at(at + 1)))
                                              << 8;
}
uint32_t GetLe32(const std::string& s, size_t at) {
  return GetLe16(s, at) | GetLe16(s, at + 2) << 16;
}

// Anything but ARCHIVE_OK counts as a failure, so a mere libarchive warning throws as well.
void Check(int rc, struct ::archive* a, const char* what) {
  if (rc != ARCHIVE_OK)
    throw std::runtime_error(std::string(what) + ": " +
                             (archive_error_string(a) ? archive_error_string(a) : "?"));
}

// Write callback for libarchive: data is the string handed to archive_write_open2, and returning n
// reports the whole block as taken.
la_ssize_t AppendToString(struct ::archive*, void* data, const void* buffer, size_t n) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), n);
  return static_cast<la_ssize_t>(n);
}

}  // namespace

// Bitwise CRC-16, low bit first, starting from 0. The single byte 0x01 gives 0xC0C1 and empty data
// gives 0. The LHA and ARC headers use it.
uint16_t Crc16(const std::string& data) {
  uint32_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return static_cast<uint16_t>(crc);
}

// Starts from all ones and inverts the result, so empty data gives 0. ARJ headers use it whole,
// RAR headers only its low half.
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

ZipMember ZipFile(const std::string& name, const std::string& data, bool deflate) {
  ZipMember m;
  m.name = name;
  m.data = data;
  m.deflate = deflate;
  return m;
}

// The data is kept once and written repeat times by ZipBytes, so a huge member needs little memory
// on the input side.
ZipMember ZipRepeated(const std::string& name, const std::string& data, uint64_t repeat) {
  ZipMember m = ZipFile(name, data);
  m.repeat = repeat;
  return m;
}

ZipMember ZipLink(const std::string& name, const std::string& target) {
  ZipMember m;
  m.name = name;
  m.kind = Kind::kSymlink;
  m.link = target;
  return m;
}

ZipMember ZipDirectory(const std::string& name) {
  ZipMember m;
  m.name = name;
  m.kind = Kind::kDirectory;
  return m;
}

// Writes the members in the order given. A non-empty passphrase encrypts with the traditional ZIP
// cipher and applies to the whole archive, so it is set before the archive is opened.
std::string ZipBytes(const std::vector<ZipMember>& members, const std::string& passphrase) {
  std::string out;
  struct ::archive* a = archive_write_new();
  Check(archive_write_set_format_zip(a), a, "format");
  archive_write_set_bytes_in_last_block(a, 1);  // no padding after the end record
  if (!passphrase.empty()) {
    Check(archive_write_set_options(a, "zip:encryption=zipcrypt"), a, "encryption");
    Check(archive_write_set_passphrase(a, passphrase.c_str()), a, "passphrase");
  }
  Check(archive_write_open2(a, &out, nullptr, &AppendToString, nullptr, nullptr), a, "open");
  for (const ZipMember& m : members) {
    // The method belongs to the next entry, so it has to be chosen before that entry's header is
    // written.
    if (m.deflate) {
      archive_write_zip_set_compression_deflate(a);
    } else {
      archive_write_zip_set_compression_store(a);
    }
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    // A fixed time keeps the stored timestamps the same from run to run.
    archive_entry_set_mtime(e, 762000000, 0);
    switch (m.kind) {
      case Kind::kFile:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size is declared before the data is written, so it has to count the repeats: 3 bytes
        // repeated 4 times are declared as 12.
        archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size() * m.repeat));
        break;
      case Kind::kDirectory:
        archive_entry_set_filetype(e, AE_IFDIR);
        archive_entry_set_perm(e, 0755);
        break;
      case Kind::kSymlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_perm(e, 0777);
        archive_entry_set_symlink(e, m.link.c_str());
        break;
    }
    Check(archive_write_header(a, e), a, "header");
    if (m.kind == Kind::kFile) {
      for (uint64_t i = 0; i < m.repeat; ++i) {
        // archive_write_data returns a byte count or a negative value, so its result cannot go to
        // Check directly.
        if (!m.data.empty() && archive_write_data(a, m.data.data(), m.data.size()) < 0)
          Check(ARCHIVE_FATAL, a, "data");
      }
    }
    archive_entry_free(e);
  }
  // Closing writes the central directory and the end record; before this the string is not a
  // complete archive.
  Check(archive_write_close(a), a, "close");
  archive_write_free(a);
  return out;
}

// Changes the Unix mode in the central directory entry of the named member; its local header is
// not touched. In a central entry the name length is at 28, the external attributes at 38 and the
// name at 46. A name that is not found throws.
void SetZipMode(std::string& zip, const std::string& name, uint32_t mode) {
  size_t at = 0;
  while ((at = zip.find("PK\x01\x02", at)) != std::string::npos) {
    size_t name_length = GetLe16(zip, at + 28);
    // Comparing the entry's full name length means that a member whose name merely starts with the
    // given one does not match.
    if (zip.compare(at + 46, name_length, name) == 0) {
      zip[at + 5] = 3;  // made on Unix: the high half of the attributes is the mode
      SetLe32(zip, at + 38, mode << 16);
      return;
    }
    // Steps over the signature just seen, or the search would find it again.
    at += 4;
  }
  throw std::runtime_error("no central entry " + name);
}

// Writes level 2 headers, each followed by its data. The data goes in as it is whatever the method
// says, and both size fields hold its length.
std::string LhaBytes(const std::vector<LhaMember>& members) {
  std::string out;
  for (const LhaMember& m : members) {
    std::string dir;
    std::string file = m.name;
    size_t slash = m.name.rfind('/');
    // The folder goes into a header of its own with 0xFF as separator: "a/b/c.txt" becomes file
    // "c.txt" and folder "a", 0xFF, "b", 0xFF. A name without a slash gets no folder header.
    if (slash != std::string::npos) {
      dir = m.name.substr(0, slash + 1);
      file = m.name.substr(slash + 1);
      for (char& c : dir) {
        if (c == '/') c = static_cast<char>(0xFF);
      }
    }
    std::vector<std::pair<uint8_t, std::string>> ext;
    ext.push_back({0x00, std::string(2, '\0')});  // header CRC, filled below
    ext.push_back({0x01, file});
    if (!dir.empty()) ext.push_back({0x02, dir});
    // A negative mode leaves the Unix permission header out.
    if (m.unix_mode >= 0) {
      std::string mode;
      PutLe16(mode, static_cast<uint32_t>(m.unix_mode));
      ext.push_back({0x50, mode});
    }

    std::string h;
    PutLe16(h, 0);  // total size, below
    h += m.method;
    PutLe32(h, static_cast<uint32_t>(m.data.size()));
    PutLe32(h, static_cast<uint32_t>(m.data.size()));
    PutLe32(h, 762000000);
    h.push_back(0x20);
    h.push_back(2);
    PutLe16(h, Crc16(m.data));
    h.push_back('U');
    size_t crc_at = 0;
    for (const auto& [type, data] : ext) {
      // The size counts itself, the type byte and the data, hence the 3: a two-byte mode is
      // announced as 5.
      PutLe16(h, static_cast<uint32_t>(3 + data.size()));
      // The type byte is not yet appended, so the CRC field will start one past the current end.
      if (type == 0x00) crc_at = h.size() + 1;
      h.push_back(static_cast<char>(type));
      h += data;
    }
    // A next size of 0 ends the chain of extended headers.
    PutLe16(h, 0);
    // A size whose low byte is 0 would read as the end of the archive.
    if ((h.size() & 0xFF) == 0) h.push_back('\0');
    // The order matters: the header CRC covers the whole header, including the final size and any
    // padding byte, with its own field still zero.
    SetLe16(h, 0, static_cast<uint32_t>(h.size()));
    SetLe16(h, crc_at, Crc16(h));
    out += h;
    out += m.data;
  }
  // A zero byte where the next header size would begin ends the archive.
  out.push_back('\0');
  return out;
}

std::string ArcBytes(const std::vector<ArcMember>& members, bool end_marker) {
  std::string out;
  for (const ArcMember& m : members) {
    out.push_back(0x1A);
    out.push_back(static_cast<char>(m.method));
    // The name field takes 13 bytes; cutting at 12 leaves room for at least one zero after the
    // name.
    std::string name = m.name.substr(0, 12);
    name.resize(13, '\0');
    out += name;
    PutLe32(out, static_cast<uint32_t>(m.data.size()));
    PutLe16(out, 0x1861);  // 1 March 1992
    PutLe16(out, 0x6000);
    PutLe16(out, Crc16(m.data));
    // The header of method 1 has no field for the original size. For the others a declared size of
    // 0 or more replaces the real one, so a header can disagree with its data.
    if (m.method != 1) {
      PutLe32(out,
              static_cast<uint32_t>(m.declared_size >= 0 ? m.declared_size
                                                         : static_cast<int64_t>(m.data.size())));
    }
    out += m.data;
  }
  // The explicit length of 2 keeps the zero byte, at which a plain C string would end.
  if (end_marker) out += std::string("\x1A\x00", 2);
  return out;
}

// Runs arj inside dir, so the names are relative to it and are stored that way. The archive exists
// there only for the length of the call when packing succeeds.
std::string ArjPack(const std::string& dir, const std::vector<std::string>& switches,
                    const std::vector<std::string>& names) {
  const std::string archive_name = "packed-by-test.arj";
  std::string path = dir + "/" + archive_name;
  // The command "a" adds to an existing archive, so a leftover from an earlier run has to go
  // first.
  std::remove(path.c_str());
  std::vector<std::string> args = {"a", "-+", "-y"};
  args.insert(args.end(), switches.begin(), switches.end());
  args.push_back(archive_name);
  args.insert(args.end(), names.begin(), names.end());
  int rc = testkit::RunProgram("/usr/bin/arj", args, dir).status;
  if (rc != 0) throw std::runtime_error("arj a failed: " + std::to_string(rc));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

namespace {

// The end of the header block that starts at `at`: basic header, its CRC
// and the extended headers.
size_t ArjHeaderEnd(const std::string& s, size_t at) {
  size_t basic = GetLe16(s, at + 2);
  // Skips the two id bytes, the two size bytes, the basic header and its 4-byte CRC. With a basic
  // size of 30 at position 0 this gives 38, and a zero extended size there puts the end at 40.
  size_t pos = at + 4 + basic + 4;
  for (;;) {
    size_t ext = GetLe16(s, pos);
    pos += 2;
    if (ext == 0) return pos;
    // Each extended header is followed by its own 4-byte CRC.
    pos += ext + 4;
  }
}

}  // namespace

// Joins the parts in order and closes with an end marker, which is the header id followed by a
// basic size of 0.
std::string ArjArchive::Bytes() const {
  std::string out = main;
  for (const std::string& m : members) out += m;
  out += std::string("\x60\xEA\x00\x00", 4);
  return out;
}

// Takes an archive apart so that members can be edited, dropped or reordered before Bytes joins
// them. The end marker is not kept, as Bytes adds its own.
ArjArchive SplitArj(const std::string& bytes) {
  ArjArchive split;
  size_t pos = ArjHeaderEnd(bytes, 0);
  split.main = bytes.substr(0, pos);
  while (GetLe16(bytes, pos + 2) != 0) {
    // The compressed size is at 12 in the basic header, which starts 4 bytes into the member. The
    // data follows the last extended header, so the member ends that many bytes after it.
    size_t end = ArjHeaderEnd(bytes, pos) + GetLe32(bytes, pos + 4 + 12);
    split.members.push_back(bytes.substr(pos, end - pos));
    pos = end;
  }
  return split;
}

// The first byte of the basic header gives the length of its fixed part; the name follows that
// part and ends at a zero byte.
std::string MemberName(const std::string& member) {
  size_t first = static_cast<uint8_t>(member[4]);
  size_t start = 4 + first;
  return member.substr(start, member.find('\0', start) - start);
}

namespace {

// Recomputes the CRC of the basic header, which stands right behind it. Any edit inside that
// header needs this afterwards, or the header no longer matches its checksum.
void ResealArj(std::string& member) {
  size_t basic = GetLe16(member, 2);
  SetLe32(member, 4 + basic, Crc32(member.substr(4, basic)));
}

}  // namespace

void RenameArjMember(std::string& member, const std::string& name) {
  size_t basic = GetLe16(member, 2);
  size_t first = static_cast<uint8_t>(member[4]);
  size_t name_at = 4 + first;
  size_t name_end = member.find('\0', name_at);
  member.replace(name_at, name_end - name_at, name);
  // The name is part of the basic header, so its size moves with it: 40 with a name of 5
  // characters becomes 43 with one of 8. The new size must be stored before resealing, which reads
  // it to find the CRC.
  basic = basic - (name_end - name_at) + name.size();
  SetLe16(member, 2, static_cast<uint32_t>(basic));
  ResealArj(member);
}

void SetArjFlags(std::string& member, uint8_t flags) {
  member[4 + 4] = static_cast<char>(flags);
  ResealArj(member);
}

// Only the header's claim changes; the packed data and its size stay, so SplitArj still finds the
// next member.
void SetArjOriginalSize(std::string& member, uint32_t size) {
  SetLe32(member, 4 + 16, size);
  ResealArj(member);
}

void SetArjType(std::string& member, uint8_t type) {
  member[4 + 6] = static_cast<char>(type);
  ResealArj(member);
}

void SetArjHostOs(std::string& member, uint8_t host) {
  member[4 + 3] = static_cast<char>(host);
  ResealArj(member);
}

// Replaces the whole chain of extended headers with a single one holding data. The chain lies
// outside the basic header and carries its own CRC, so no resealing is needed. Empty data would
// write a size of 0, which is the mark that ends the chain.
void SetArjExtended(std::string& member, const std::string& data) {
  size_t start = 4 + GetLe16(member, 2) + 4;
  size_t end = ArjHeaderEnd(member, 0);
  std::string ext;
  PutLe16(ext, static_cast<uint32_t>(data.size()));
  ext += data;
  PutLe32(ext, Crc32(data));
  PutLe16(ext, 0);
  member.replace(start, end - start, ext);
}

Member MemberFile(const std::string& name, const std::string& data) {
  Member m;
  m.name = name;
  m.data = data;
  return m;
}

Member MemberLink(const std::string& name, const std::string& target) {
  Member m;
  m.name = name;
  m.kind = Kind::kSymlink;
  m.link = target;
  return m;
}

Member MemberDirectory(const std::string& name) {
  Member m;
  m.name = name;
  m.kind = Kind::kDirectory;
  return m;
}

namespace {

// Shared writer for tar and ISO. The setup callback chooses format and filters, which has to
// happen before the archive is opened.
std::string WriteWithLibarchive(const std::vector<Member>& members,
                                const std::function<void(struct ::archive*)>& setup) {
  std::string out;
  struct ::archive* a = archive_write_new();
  setup(a);
  archive_write_set_bytes_in_last_block(a, 1);
  Check(archive_write_open2(a, &out, nullptr, &AppendToString, nullptr, nullptr), a, "open");
  for (const Member& m : members) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_mtime(e, 762000000, 0);
    // Tested before the kind, because a hard link is written as a regular file entry that names
    // its target and carries no data.
    if (m.hardlink) {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_hardlink(e, m.link.c_str());
    } else if (m.kind == Kind::kFile) {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
    } else if (m.kind == Kind::kDirectory) {
      archive_entry_set_filetype(e, AE_IFDIR);
      archive_entry_set_perm(e, 0755);
    } else {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_perm(e, 0777);
      archive_entry_set_symlink(e, m.link.c_str());
    }
    Check(archive_write_header(a, e), a, "header");
    if (m.kind == Kind::kFile && !m.hardlink && !m.data.empty() &&
        archive_write_data(a, m.data.data(), m.data.size()) < 0) {
      Check(ARCHIVE_FATAL, a, "data");
    }
    archive_entry_free(e);
  }
  Check(archive_write_close(a), a, "close");
  archive_write_free(a);
  return out;
}

// The members as files, folders and links below dir.
void LayOut(const ScratchDir& dir, const std::vector<Member>& members) {
  for (const Member& m : members) {
    size_t slash = m.name.rfind('/');
    // Creates the parent folder first, so members may come in any order without an entry for their
    // folder.
    if (slash != std::string::npos) dir.MakeDir(m.name.substr(0, slash));
    std::string path = dir / m.name;
    if (m.kind == Kind::kDirectory) {
      dir.MakeDir(m.name);
    } else if (m.kind == Kind::kSymlink) {
      // The target is stored as text and need not exist.
      if (::symlink(m.link.c_str(), path.c_str()) != 0) throw std::runtime_error("symlink");
    } else {
      WriteBytes(path, m.data);
    }
  }
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string TarBytes(const std::vector<Member>& members, Filter filter) {
  return WriteWithLibarchive(members, [filter](struct ::archive* a) {
    Check(archive_write_set_format_pax_restricted(a), a, "format");
    switch (filter) {
      case Filter::kNone: break;
      case Filter::kGzip: Check(archive_write_add_filter_gzip(a), a, "gzip"); break;
      case Filter::kBzip2: Check(archive_write_add_filter_bzip2(a), a, "bzip2"); break;
      case Filter::kXz: Check(archive_write_add_filter_xz(a), a, "xz"); break;
      case Filter::kZstd: Check(archive_write_add_filter_zstd(a), a, "zstd"); break;
    }
  });
}

std::string IsoBytes(const std::vector<Member>& members) {
  return WriteWithLibarchive(members, [](struct ::archive* a) {
    Check(archive_write_set_format_iso9660(a), a, "format");
  });
}

std::string SevenZipBytes(const std::vector<Member>& members,
                          const std::vector<std::string>& switches) {
  // The output goes to a directory apart from the laid-out members, so the archive cannot end up
  // among its own input.
  ScratchDir dir;
  ScratchDir layout;
  LayOut(layout, members);
  // The switch -snl stores symbolic links as links instead of the files they point to.
  std::vector<std::string> args = {"a", "-t7z", "-bd", "-y", "-snl"};
  args.insert(args.end(), switches.begin(), switches.end());
  args.push_back(dir / "out.7z");
  // The names are relative to the layout directory, where the program runs, so no scratch path
  // enters the archive.
  for (const Member& m : members) args.push_back(m.name);
  testkit::BinaryResult run = testkit::RunProgram("/usr/bin/7zz", args, layout.path());
  if (run.status != 0) throw std::runtime_error("7zz a failed: " + run.err + run.out);
  return ReadWhole(dir / "out.7z");
}

std::string CabBytes(const std::vector<Member>& members, bool compress) {
  ScratchDir dir;
  ScratchDir layout;
  LayOut(layout, members);
  std::vector<std::string> args = {"-c"};
  // Without -z the members are stored uncompressed.
  if (compress) args.push_back("-z");
  args.push_back(dir / "out.cab");
  for (const Member& m : members) args.push_back(m.name);
  testkit::BinaryResult run = testkit::RunProgram("/usr/bin/gcab", args, layout.path());
  if (run.status != 0) throw std::runtime_error("gcab -c failed: " + run.err + run.out);
  return ReadWhole(dir / "out.cab");
}

RarMember RarFile(const std::string& name, const std::string& data) {
  RarMember m;
  m.name = name;
  m.data = data;
  return m;
}

std::string RarBytes(const std::vector<RarMember>& members) {
  // Each block: CRC-16 (the low half of the CRC-32 of what follows it in
  // the header), type, flags, header size, then the type's fields.
  auto block = [](uint8_t type, uint16_t flags, const std::string& fields) {
    std::string body;
    body.push_back(static_cast<char>(type));
    PutLe16(body, flags);
    // The header size counts the CRC, type, flags and the size field itself, 7 bytes in all, plus
    // the fields: the main header with its 6 bytes comes to 13.
    PutLe16(body, static_cast<uint32_t>(2 + 1 + 2 + 2 + fields.size()));
    body += fields;
    std::string out;
    PutLe16(out, Crc32(body) & 0xFFFF);
    return out + body;
  };
  std::string out = std::string("Rar!\x1A\x07\x00", 7);
  out += block(0x73, 0, std::string(6, '\0'));
  for (const RarMember& m : members) {
    std::string f;
    PutLe32(f, static_cast<uint32_t>(m.data.size()));  // packed
    PutLe32(f, static_cast<uint32_t>(m.data.size()));  // unpacked
    f.push_back(static_cast<char>(m.host_os));
    // Flipping the lowest bit makes the stored CRC differ from the right one for any data.
    PutLe32(f, Crc32(m.data) ^ (m.bad_crc ? 1u : 0u));
    PutLe32(f, 0x1861'6000);  // 1 March 1992, 12:00
    f.push_back(20);          // needs 2.0 to unpack
    f.push_back(0x30);        // stored
    PutLe16(f, static_cast<uint32_t>(m.name.size()));
    PutLe32(f, m.attributes);
    f += m.name;
    // The flag 0x8000 says that data follows the header, with its length in the first field, which
    // is how a reader finds the next block.
    out += block(0x74, static_cast<uint16_t>(0x8000 | m.flags), f);
    out += m.data;
  }
  out += block(0x7B, 0x4000, "");
  return out;
}

// Replaces an existing file. The stream is tested after the write, so a failed open throws here
// too.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace archive
}  // namespace qfx
