/*
 * Checks how an archive is recognised and how a description member is read out of it.
 * RecogniseArchive goes by a file's first bytes, KindByEnding by the last three characters of its
 * name, and OpenDescriptionMember uses one way or the other before handing back a MemberReader.
 * The fixture writes built archives into a scratch directory, and its Read takes a member to the
 * end and records how far that got. A description counts when the member was found, read to its
 * end and passed Finish. The last test holds damaged, oversized, linked, misplaced and encrypted
 * members to that rule.
 */
#include "archive/archive_kind.h"

#include <gtest/gtest.h>

#include "platform/real_disk.h"
#include "support/archive_builder.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

using archive::Filter;
using archive::Member;
using archive::MemberDirectory;
using archive::MemberFile;
using archive::MemberLink;
using archive::RarFile;
using archive::RarMember;

// How far a read got. `found` alone means a reader was opened; `finished` adds that the data ended
// normally and Finish agreed. `bytes` may hold text even when the member failed later, so tests of
// refusal ask taken() and not whether `bytes` is empty.
struct MemberRead {
  bool found = false;
  std::string bytes;
  bool finished = false;
  bool taken() const { return found && finished; }
};

class ArchiveKindTest : public ::testing::Test {
 protected:
  // Loops call this with the same name again and again and rely on each archive replacing the one
  // before.
  std::string Put(const std::string& name, const std::string& bytes) {
    std::string path = dir_ / name;
    archive::WriteBytes(path, bytes);
    return path;
  }

  // Opens the archive afresh on each call, so reading FILE_ID.DIZ and then DESC.SDI from one file
  // needs two calls. With no further arguments it looks for FILE_ID.DIZ and recognises the archive
  // by its content.
  MemberRead Read(const std::string& path, std::string_view member = kFileIdDiz,
                  Recognition how = Recognition::kByContent) {
    MemberRead result;
    std::unique_ptr<MemberReader> reader = OpenDescriptionMember(disk_, path, how, member);
    if (!reader) return result;
    result.found = true;
    char buffer[4096];
    long got;
    while ((got = reader->Read(buffer, sizeof buffer)) > 0)
      result.bytes.append(buffer, static_cast<size_t>(got));
    // The loop stops both at the end of the member and on an error; a last result of 0 marks the
    // end, a negative one the error. Finish is asked after a normal end.
    result.finished = got == 0 && reader->Finish();
    return result;
  }

  ScratchDir dir_;
  RealDisk disk_{[](char) { return std::optional<std::string>(); }};
};

// Spoils one byte, `delta` places after the start of the first match. With the text "text of the
// description" and the default of 3, the second "t" becomes "T". If the text is not in the archive
// as plain bytes the function throws, so a case cannot pass by changing nothing. The caller must
// keep `at + delta` inside the string.
std::string Flipped(std::string bytes, const std::string& inside, size_t delta = 3) {
  size_t at = bytes.find(inside);
  if (at == std::string::npos) throw std::runtime_error("not found: " + inside);
  bytes[at + delta] ^= 0x20;
  return bytes;
}

// Text that does not pack away to nothing.
std::string Noise(size_t n) {
  std::string text;
  uint32_t x = 12345;
  while (text.size() < n) {
    // Unsigned arithmetic wraps at 32 bits by definition, and the start value is fixed, so the
    // same text comes out on every run and platform. The letter is taken from bit 16 upwards
    // because the lowest bits of such a generator repeat after a few steps.
    x = x * 1103515245 + 12345;
    text.push_back(static_cast<char>('a' + (x >> 16) % 26));
  }
  return text;
}

TEST_F(ArchiveKindTest, TheFirstBytesTellTheKind) {
  struct Case {
    const char* label;
    std::string bytes;
    ArchiveKind kind;
  };
  // Rows with zero bytes give the length explicitly, as a string built from the bare literal would
  // stop at the first zero. RAR, 7z, tar, cab and ISO share the kind kOther. The byte 0x1A opens
  // an ARC header, but alone it is not enough to make an archive.
  const std::vector<Case> cases = {
      {"zip", archive::ZipWithDiz("x"), ArchiveKind::kZip},
      {"lha", archive::LhaBytes({{"FILE_ID.DIZ", "x"}}), ArchiveKind::kLha},
      {"arc", archive::ArcBytes({{"FILE_ID.DIZ", "x"}}), ArchiveKind::kArc},
      {"arj", std::string("\x60\xEA\x29\x00", 4) + std::string(60, '\0'), ArchiveKind::kArj},
      {"rar", archive::RarBytes({RarFile("FILE_ID.DIZ", "x")}), ArchiveKind::kOther},
      {"rar5", std::string("Rar!\x1A\x07\x01\x00", 8), ArchiveKind::kOther},
      {"7z", archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", "x")}), ArchiveKind::kOther},
      {"tar", archive::TarBytes({MemberFile("FILE_ID.DIZ", "x")}, Filter::kNone),
       ArchiveKind::kOther},
      {"tar.bz2", archive::TarBytes({MemberFile("FILE_ID.DIZ", "x")}, Filter::kBzip2),
       ArchiveKind::kOther},
      {"cab", archive::CabBytes({MemberFile("FILE_ID.DIZ", "x")}), ArchiveKind::kOther},
      {"iso", archive::IsoBytes({MemberFile("FILE_ID.DIZ", "x")}), ArchiveKind::kOther},
      {"text", "FILE_ID.DIZ is what a description comes from\r\n", ArchiveKind::kNone},
      {"empty", "", ArchiveKind::kNone},
      {"a DOS program", "MZ" + std::string(2000, '\x90'), ArchiveKind::kNone},
      {"one 0x1A byte", "\x1A", ArchiveKind::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The name says nothing: every case is called README.TXT.
    EXPECT_EQ(RecogniseArchive(disk_, Put("README.TXT", c.bytes), Recognition::kByContent), c.kind);
  }
  // A file that cannot be found has no kind, whatever its name ends in; it is not reported as an
  // error here.
  EXPECT_EQ(RecogniseArchive(disk_, dir_ / "MISSING.ZIP", Recognition::kByContent),
            ArchiveKind::kNone);
}

TEST_F(ArchiveKindTest, TheBoardsWayGoesByTheLastThreeCharacters) {
  EXPECT_EQ(KindByEnding("C:\\FILES\\GAME.zip"), ArchiveKind::kZip);
  EXPECT_EQ(KindByEnding("GAME.LZH"), ArchiveKind::kLha);
  EXPECT_EQ(KindByEnding("GAME.lha"), ArchiveKind::kLha);
  EXPECT_EQ(KindByEnding("GAME.ARJ"), ArchiveKind::kArj);
  // The last three characters count, not an extension: there is no dot in this name.
  EXPECT_EQ(KindByEnding("NOARC"), ArchiveKind::kArc);
  EXPECT_EQ(KindByEnding("GAME.RAR"), ArchiveKind::kNone);
  EXPECT_EQ(KindByEnding("GAME.7Z"), ArchiveKind::kNone);
  // Shorter than three characters, so there is no ending to compare.
  EXPECT_EQ(KindByEnding("ZI"), ArchiveKind::kNone);
  // By its ending a 7z is nothing, whatever it holds; a ZIP named .LZH is
  // read as LHA and so holds no description.
  std::string seven = Put("GAME.7Z", archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", "x")}));
  EXPECT_FALSE(Read(seven, kFileIdDiz, Recognition::kByEnding).found);
  std::string zip = Put("GAME.LZH", archive::ZipWithDiz("zip\r\n"));
  EXPECT_FALSE(Read(zip, kFileIdDiz, Recognition::kByEnding).taken());
  // The same file read by its content gives its text, so the refusal above comes from the name
  // alone.
  EXPECT_EQ(Read(zip).bytes, "zip\r\n");
}

TEST_F(ArchiveKindTest, EveryFormatGivesItsRootDescription) {
  const std::string diz = "GREAT GAME v2.1 - shoot the aliens\r\nline two\r\n";
  // The copy in a folder stands first, so a reader that compared just the last part of a path
  // would return "folder". The wanted member has a lower-case name and follows a larger one, which
  // means the reader must fold case and pass over other data to reach it.
  const std::vector<Member> members = {
      MemberFile("DOCS/FILE_ID.DIZ", "folder\r\n"), MemberFile("GAME.EXE", std::string(5000, 'g')),
      MemberFile("file_id.diz", diz), MemberFile("DESC.SDI", "sdi line\r\n")};
  struct Case {
    const char* label;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"7z, LZMA", archive::SevenZipBytes(members)},
      {"7z, stored", archive::SevenZipBytes(members, {"-mx0"})},
      {"7z, not solid, headers packed", archive::SevenZipBytes(members, {"-ms=off", "-mhc=on"})},
      {"tar", archive::TarBytes(members, Filter::kNone)},
      {"tar.gz", archive::TarBytes(members, Filter::kGzip)},
      {"tar.bz2", archive::TarBytes(members, Filter::kBzip2)},
      {"tar.xz", archive::TarBytes(members, Filter::kXz)},
      {"tar.zst", archive::TarBytes(members, Filter::kZstd)},
      {"iso 9660", archive::IsoBytes(members)},
      {"cab, MSZIP", archive::CabBytes(members)},
      {"cab, stored", archive::CabBytes(members, false)},
      {"rar",
       archive::RarBytes({RarFile("DOCS\\FILE_ID.DIZ", "folder\r\n"),
                          RarFile("GAME.EXE", std::string(5000, 'g')), RarFile("file_id.diz", diz),
                          RarFile("DESC.SDI", "sdi line\r\n")})},
      {"zip", archive::ZipBytes({archive::ZipFile("DOCS/FILE_ID.DIZ", "folder\r\n"),
                                 archive::ZipFile("file_id.diz", diz),
                                 archive::ZipFile("DESC.SDI", "sdi line\r\n")})},
      {"lha", archive::LhaBytes({{"DOCS/FILE_ID.DIZ", "folder\r\n"},
                                 {"file_id.diz", diz},
                                 {"DESC.SDI", "sdi line\r\n"}})},
  };
  // The file name gives no hint of the format, so each row depends on recognition by content.
  // DESC.SDI is fetched from the same file to show that the requested name, not a fixed one, picks
  // the member.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = Put("UPLOAD.BIN", c.bytes);
    MemberRead read = Read(path);
    EXPECT_TRUE(read.taken());
    EXPECT_EQ(read.bytes, diz);
    MemberRead sdi = Read(path, kDescSdi);
    EXPECT_TRUE(sdi.taken());
    EXPECT_EQ(sdi.bytes, "sdi line\r\n");
  }
}

TEST_F(ArchiveKindTest, AMemberOfExactlyTheCapIsTakenOneByteMoreIsNot) {
  // Built from kMaxMemberBytes, so the test follows the limit if it is changed.
  const std::string at_cap(static_cast<size_t>(kMaxMemberBytes), 'd');
  struct Case {
    const char* label;
    std::string at_cap;
    std::string over;
  };
  const std::vector<Case> cases = {
      {"7z", archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", at_cap)}),
       archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", at_cap + "d")})},
      {"tar.xz", archive::TarBytes({MemberFile("FILE_ID.DIZ", at_cap)}, Filter::kXz),
       archive::TarBytes({MemberFile("FILE_ID.DIZ", at_cap + "d")}, Filter::kXz)},
      {"rar", archive::RarBytes({RarFile("FILE_ID.DIZ", at_cap)}),
       archive::RarBytes({RarFile("FILE_ID.DIZ", at_cap + "d")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemberRead read = Read(Put("A", c.at_cap));
    EXPECT_TRUE(read.taken());
    EXPECT_EQ(read.bytes.size(), at_cap.size());
    // Asks just that the member is not taken: it may be refused on opening or fail while it is
    // read, depending on the format.
    EXPECT_FALSE(Read(Put("B", c.over)).taken());
  }
}

TEST_F(ArchiveKindTest, NoDescriptionFromHostileArchivesOfTheOtherFormats) {
  const std::string diz = "text of the description\r\n";
  // One byte past the limit, the smallest size that must be refused.
  const std::string big(static_cast<size_t>(kMaxMemberBytes) + 1, 'b');
  // The host decides how the attributes are read, so the two must fit together: the link row pairs
  // host 3 with the Unix mode 0120777, a symbolic link.
  auto rar_member = [](const std::string& name, const std::string& data, uint8_t host,
                       uint32_t attributes, uint16_t flags) {
    RarMember m = RarFile(name, data);
    m.host_os = host;
    m.attributes = attributes;
    m.flags = flags;
    return m;
  };
  RarMember bad_crc = RarFile("FILE_ID.DIZ", diz);
  bad_crc.bad_crc = true;
  // The hard link carries no data of its own. In its row README.TXT holds the description, so a
  // reader that followed the link would return a text that looks right.
  Member hardlink = MemberFile("FILE_ID.DIZ", "");
  hardlink.hardlink = true;
  hardlink.link = "README.TXT";
  // FILE_ID.DIZ is packed last so that dropping the final 20 bytes of the archive cuts into it and
  // not into README.TXT.
  const std::string rar = archive::RarBytes(
      {RarFile("README.TXT", std::string(3000, 'r')), RarFile("FILE_ID.DIZ", diz)});
  const std::string tgz = archive::TarBytes(
      {MemberFile("README.TXT", std::string(30000, 'r')), MemberFile("FILE_ID.DIZ", diz)});
  struct Case {
    const char* label;
    std::string bytes;
  };
  // An MSZIP block starts with "CK", and 100 bytes further on is packed data. That needs a long
  // block: 4000 letters drawn from 26 carry about 4.7 bits each, some 2350 bytes, where a
  // repetitive text would shrink too far. Several rows put a good copy after a link, since the
  // first match decides and a later one must not replace it. The last row keeps the 10-byte gzip
  // header and follows it with bytes that do not unpack.
  const std::vector<Case> cases = {
      // Damage the member's check catches.
      {"7z, stored, a byte of the text changed",
       Flipped(archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", diz)}, {"-mx0"}), diz)},
      {"rar, a wrong CRC", archive::RarBytes({bad_crc})},
      {"rar, a byte of the text changed", Flipped(rar, diz)},
      {"rar, cut in the member", rar.substr(0, rar.size() - 20)},
      {"tar.gz, cut short", tgz.substr(0, tgz.size() / 2)},
      {"cab, MSZIP, a byte of the data changed",
       Flipped(archive::CabBytes({MemberFile("FILE_ID.DIZ", Noise(4000))}), "CK", 100)},
      {"cab, stored, a byte of the data changed",
       Flipped(archive::CabBytes({MemberFile("FILE_ID.DIZ", diz)}, false), diz)},
      // Too big to hold.
      {"7z, over the cap", archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", big)})},
      {"tar.gz, over the cap", archive::TarBytes({MemberFile("FILE_ID.DIZ", big)})},
      {"rar, over the cap", archive::RarBytes({RarFile("FILE_ID.DIZ", big)})},
      // Links, even when a regular one follows.
      {"7z, a link to /etc/passwd",
       archive::SevenZipBytes({MemberLink("FILE_ID.DIZ", "/etc/passwd")})},
      {"tar.gz, a link, then a regular one",
       archive::TarBytes(
           {MemberLink("FILE_ID.DIZ", "/etc/passwd"), MemberFile("FILE_ID.DIZ", diz)})},
      {"tar.gz, a hard link", archive::TarBytes({MemberFile("README.TXT", diz), hardlink})},
      {"iso, a link", archive::IsoBytes({MemberLink("FILE_ID.DIZ", "/etc/passwd")})},
      {"rar, a Unix link",
       archive::RarBytes({rar_member("FILE_ID.DIZ", "/etc/passwd", 3, 0120777, 0)})},
      // Directories of that name.
      {"7z, a directory", archive::SevenZipBytes({MemberFile("FILE_ID.DIZ/X", "x")})},
      {"tar.gz, a directory",
       archive::TarBytes({MemberDirectory("FILE_ID.DIZ"), MemberFile("FILE_ID.DIZ/X", "x")})},
      {"iso, a directory", archive::IsoBytes({MemberFile("FILE_ID.DIZ/X", "x")})},
      {"rar, a directory by its flags",
       archive::RarBytes({rar_member("FILE_ID.DIZ", "", 0, 0x10, 0xE0)})},
      {"cab, in a folder only", archive::CabBytes({MemberFile("DOCS/FILE_ID.DIZ", diz)})},
      // Not at the root.
      {"7z, in a folder only", archive::SevenZipBytes({MemberFile("DOCS/FILE_ID.DIZ", diz)})},
      {"tar.gz, in a folder only", archive::TarBytes({MemberFile("DOCS/FILE_ID.DIZ", diz)})},
      {"tar.gz, ../FILE_ID.DIZ", archive::TarBytes({MemberFile("../FILE_ID.DIZ", diz)})},
      {"rar, in a folder only", archive::RarBytes({RarFile("DOCS\\FILE_ID.DIZ", diz)})},
      {"rar, /FILE_ID.DIZ", archive::RarBytes({RarFile("/FILE_ID.DIZ", diz)})},
      // Encrypted.
      {"7z, encrypted", archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", diz)}, {"-psecret"})},
      {"7z, encrypted headers",
       archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", diz)}, {"-psecret", "-mhe=on"})},
      {"rar, encrypted", archive::RarBytes({rar_member("FILE_ID.DIZ", diz, 0, 0x20, 0x04)})},
      // An mtree text names files on this machine; it is never read.
      {"mtree", "#mtree\nFILE_ID.DIZ type=file contents=/etc/passwd\n"},
      {"gzip of a text", archive::TarBytes({}, Filter::kGzip).substr(0, 10) + "garbage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = Put("UPLOAD.BIN", c.bytes);
    MemberRead read = Read(path);
    // Some text may have been delivered before the failure, so the message shows the start of it.
    EXPECT_FALSE(read.taken()) << "read: " << read.bytes.substr(0, 80);
    // Nor when the archive is read as one of the other formats whatever
    // its first bytes.
    std::unique_ptr<MemberReader> direct = OpenArchiveMember(disk_, path, ArchiveFormat::kOther);
    if (direct) {
      // Nothing was read beforehand, so Finish has to go through the whole member itself to notice
      // damage or excess size. Having no reader at all is an equally good outcome.
      EXPECT_FALSE(direct->Finish());
    }
  }
}

}  // namespace
}  // namespace qfx
