/*
 * Tests finding and reading a FILE_ID.DIZ inside ZIP and LHA archives, including damaged, cut and
 * misleading ones. Archives are built in memory or taken from the test data, written to a scratch
 * directory and opened with OpenArchiveMember, which gives a MemberReader or null. The usual order
 * is to Read until the result is 0 or less and then to call Finish, which tells whether the member
 * was whole. ReadAll follows that order and sums it up in MemberBytes, where a text counts as a
 * description when `found` and `finished` both hold.
 */
#include "archive/archive_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "platform/diagnostics.h"
#include "platform/real_disk.h"
#include "support/archive_builder.h"
#include "support/faulty_disk.h"
#include "support/member_reader_probe.h"
#include "support/scratch_dir.h"
#include "support/string_sink.h"

namespace qfx {
namespace {

using archive::ZipDirectory;
using archive::ZipFile;
using archive::ZipLink;
using archive::ZipRepeated;

// A file that cannot be opened gives an empty string and no error here; the test using it then
// fails because no member is found.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QFX_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The FILE_ID.DIZ that tests/data/make-fixtures.sh packs.
std::string FixtureDiz() {
  return "QFX SAMPLE UPLOAD v1.0 - a test archive\r\n" + std::string(75, '=') + "\r\n" +
         "line two line two line two line two\r\nline two line two line two line two\r\n\r\n";
}

// An empty member and a missing one both leave `bytes` empty; `found` tells them apart. Bytes
// gathered before a failure stay in `bytes`, with `finished` false.
struct MemberBytes {
  bool found = false;
  std::string bytes;
  bool finished = false;
};

class ArchiveReaderTest : public ::testing::Test {
 protected:
  // Tests that loop over cases write each archive under the same name, so a case has to be read
  // before the next Put.
  std::string Put(const std::string& name, const std::string& bytes) {
    std::string path = dir_ / name;
    archive::WriteBytes(path, bytes);
    return path;
  }

  MemberBytes ReadAll(const std::string& path, ArchiveFormat format,
                      DiskInterface* disk = nullptr) {
    MemberBytes result;
    std::unique_ptr<MemberReader> member = OpenArchiveMember(disk ? *disk : disk_, path, format);
    if (!member) return result;
    result.found = true;
    char buffer[777];
    long got;
    while ((got = member->Read(buffer, sizeof buffer)) > 0)
      result.bytes.append(buffer, static_cast<size_t>(got));
    // A negative result ends the loop just as 0 does but means failure, so Finish is asked only
    // after a proper end of data.
    result.finished = got == 0 && member->Finish();
    return result;
  }

  ScratchDir dir_;
  RealDisk disk_{[](char) { return std::optional<std::string>(); }};
};

TEST(IsDescriptionNameTest, AnyCaseOfTheOneNameWithAtMostOneSlash) {
  EXPECT_TRUE(IsDescriptionName("FILE_ID.DIZ"));
  EXPECT_TRUE(IsDescriptionName("file_id.diz"));
  EXPECT_TRUE(IsDescriptionName("File_Id.Diz"));
  EXPECT_TRUE(IsDescriptionName("FILE_ID.DIZ/"));
  EXPECT_FALSE(IsDescriptionName("FILE_ID.DIZ//"));
  EXPECT_FALSE(IsDescriptionName("DOCS/FILE_ID.DIZ"));
  EXPECT_FALSE(IsDescriptionName("./FILE_ID.DIZ"));
  EXPECT_FALSE(IsDescriptionName("/FILE_ID.DIZ"));
  EXPECT_FALSE(IsDescriptionName("FILE_ID.DIZ "));
  EXPECT_FALSE(IsDescriptionName("FILE_ID.DI"));
  EXPECT_FALSE(IsDescriptionName("FILE-ID.DIZ"));
  // Only A-Z fold: 0xC9 is not a case of anything here.
  EXPECT_FALSE(IsDescriptionName("F\xC9LE_ID.DIZ"));
  EXPECT_FALSE(IsDescriptionName(""));
}

struct FoundCase {
  const char* label;
  ArchiveFormat format;
  std::string bytes;
  std::string expected;
};

// The first member whose whole name matches wins: a copy in DOCS is passed over, and a second one
// at the root is not read. The empty member must come back found and finished with no bytes,
// unlike an archive that has none.
TEST_F(ArchiveReaderTest, ReadsTheFirstRootMemberOfThatName) {
  const std::vector<FoundCase> cases = {
      {"zip, after a folder's and another member", ArchiveFormat::kZip,
       archive::ZipBytes({ZipFile("DOCS/FILE_ID.DIZ", "folder\r\n"),
                          ZipFile("README.TXT", "readme\r\n"), ZipFile("FILE_ID.DIZ", "root\r\n")}),
       "root\r\n"},
      {"zip, stored", ArchiveFormat::kZip,
       archive::ZipBytes({ZipFile("FILE_ID.DIZ", "stored\r\n", false)}), "stored\r\n"},
      {"zip, lower case", ArchiveFormat::kZip,
       archive::ZipBytes({ZipFile("file_id.diz", "lower\r\n")}), "lower\r\n"},
      {"zip, the first of two", ArchiveFormat::kZip,
       archive::ZipBytes(
           {ZipFile("FILE_ID.DIZ", "first\r\n"), ZipFile("file_id.diz", "second\r\n")}),
       "first\r\n"},
      {"zip, empty", ArchiveFormat::kZip, archive::ZipBytes({ZipFile("FILE_ID.DIZ", "")}), ""},
      {"lha, after a folder's", ArchiveFormat::kLha,
       archive::LhaBytes({{"DOCS/FILE_ID.DIZ", "folder\r\n"}, {"FILE_ID.DIZ", "root\r\n"}}),
       "root\r\n"},
      {"lha, lower case with a Unix mode", ArchiveFormat::kLha,
       archive::LhaBytes({{"file_id.diz", "lower\r\n", 0100644}}), "lower\r\n"},
      {"lha, the first of two", ArchiveFormat::kLha,
       archive::LhaBytes({{"FILE_ID.DIZ", "first\r\n"}, {"FILE_ID.DIZ", "second\r\n"}}),
       "first\r\n"},
      {"lha level 1 made by jlha, -lh5-", ArchiveFormat::kLha, ReadFixture("DESC1.LZH"),
       FixtureDiz()},
      {"lha level 2 made by jlha, -lh5-", ArchiveFormat::kLha, ReadFixture("DESC2.LHA"),
       FixtureDiz()},
  };
  for (const FoundCase& c : cases) {
    SCOPED_TRACE(c.label);
    MemberBytes read = ReadAll(Put("ARCHIVE", c.bytes), c.format);
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.bytes, c.expected);
    EXPECT_TRUE(read.finished);
  }
}

struct NoneCase {
  const char* label;
  ArchiveFormat format;
  std::string bytes;
};

// Builds an ordinary file, then rewrites its Unix mode. In 0020644 the 0020000 part marks a
// character device and 0644 is the permissions, so the name and data look right and the type alone
// gives the entry away.
std::string ZipWithDevice() {
  std::string zip = archive::ZipBytes({ZipFile("FILE_ID.DIZ", "device\r\n")});
  archive::SetZipMode(zip, "FILE_ID.DIZ", 0020644);
  return zip;
}

std::string LhaDeclaringFourGiB() {
  // Four bytes of FF make 4,294,967,295 in either byte order, one less than 4 GiB, while the data
  // itself stays a few bytes long.
  std::string lha = archive::LhaBytes({{"FILE_ID.DIZ", "small\r\n"}});
  // The packed size, at offset 7 of the first header: past the end.
  lha[7] = lha[8] = lha[9] = lha[10] = '\xFF';
  return lha;
}

// Rows with a link or a directory ahead of a regular file of the same name show that the first
// match settles the matter: going on to the later file would read `regular` or `later` to its end
// and fail the test.
TEST_F(ArchiveReaderTest, NoDescriptionFromHostileOrForeignArchives) {
  std::string zip = archive::ZipBytes(
      {ZipFile("README.TXT", std::string(4000, 'r')), ZipFile("FILE_ID.DIZ", "text\r\n")});
  std::string lha =
      archive::LhaBytes({{"README.TXT", std::string(4000, 'r')}, {"FILE_ID.DIZ", "text\r\n"}});
  std::string random;
  // The bytes look random but are the same on every run, beginning 13, 151, 38, so a failure can
  // be repeated. The largest product, 4999 * 7919, is about 39.6 million and fits an int.
  for (int i = 0; i < 5000; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));
  const std::vector<NoneCase> cases = {
      {"zip without it", ArchiveFormat::kZip, archive::ZipBytes({ZipFile("README.TXT", "x")})},
      {"zip, in a folder only", ArchiveFormat::kZip,
       archive::ZipBytes({ZipFile("DOCS/FILE_ID.DIZ", "x\r\n")})},
      {"zip, a link to /etc/passwd", ArchiveFormat::kZip,
       archive::ZipBytes({ZipLink("FILE_ID.DIZ", "/etc/passwd")})},
      {"zip, a link to a file outside", ArchiveFormat::kZip,
       archive::ZipBytes({ZipLink("FILE_ID.DIZ", "../../secret.txt")})},
      {"zip, a link, then a regular one", ArchiveFormat::kZip,
       archive::ZipBytes(
           {ZipLink("FILE_ID.DIZ", "/etc/passwd"), ZipFile("FILE_ID.DIZ", "regular\r\n")})},
      {"zip, a directory", ArchiveFormat::kZip,
       archive::ZipBytes({ZipDirectory("FILE_ID.DIZ/"), ZipFile("FILE_ID.DIZ/X", "x")})},
      {"zip, a device", ArchiveFormat::kZip, ZipWithDevice()},
      {"zip, ../FILE_ID.DIZ", ArchiveFormat::kZip,
       archive::ZipBytes({ZipFile("../FILE_ID.DIZ", "up\r\n")})},
      {"zip, /FILE_ID.DIZ", ArchiveFormat::kZip,
       archive::ZipBytes({ZipFile("/FILE_ID.DIZ", "absolute\r\n")})},
      {"zip, encrypted", ArchiveFormat::kZip,
       archive::ZipBytes({ZipFile("FILE_ID.DIZ", "secret text\r\n")}, "password")},
      {"zip, cut short", ArchiveFormat::kZip, zip.substr(0, zip.size() / 2)},
      {"zip, cut in the member's data", ArchiveFormat::kZip, zip.substr(0, zip.size() - 30)},
      {"random bytes as zip", ArchiveFormat::kZip, random},
      {"an empty file as zip", ArchiveFormat::kZip, ""},
      {"lha read as zip", ArchiveFormat::kZip, lha},
      {"zip read as lha", ArchiveFormat::kLha, zip},
      {"lha, in a folder only", ArchiveFormat::kLha,
       archive::LhaBytes({{"DOCS/FILE_ID.DIZ", "x"}})},
      {"lha, a link to /etc/passwd", ArchiveFormat::kLha,
       archive::LhaBytes({{"FILE_ID.DIZ|/etc/passwd", "", 0120777}})},
      {"lha, a link, then a regular one", ArchiveFormat::kLha,
       archive::LhaBytes(
           {{"FILE_ID.DIZ|/etc/passwd", "", 0120777}, {"FILE_ID.DIZ", "regular\r\n"}})},
      {"lha, a directory", ArchiveFormat::kLha,
       archive::LhaBytes({{"FILE_ID.DIZ/", "", -1, "-lhd-"}, {"FILE_ID.DIZ", "later\r\n"}})},
      {"lha, ../FILE_ID.DIZ", ArchiveFormat::kLha,
       archive::LhaBytes({{"../FILE_ID.DIZ", "up\r\n"}})},
      {"lha, /FILE_ID.DIZ", ArchiveFormat::kLha, archive::LhaBytes({{"/FILE_ID.DIZ", "abs\r\n"}})},
      {"lha, declaring a packed size of 4 GiB", ArchiveFormat::kLha, LhaDeclaringFourGiB()},
      {"lha, cut short", ArchiveFormat::kLha, lha.substr(0, lha.size() - 40)},
      {"random bytes as lha", ArchiveFormat::kLha, random},
  };
  for (const NoneCase& c : cases) {
    SCOPED_TRACE(c.label);
    MemberBytes read = ReadAll(Put("ARCHIVE", c.bytes), c.format);
    // Either no member at all, or one that fails before its end.
    EXPECT_FALSE(read.found && read.finished) << "read: " << read.bytes;
  }
}

TEST_F(ArchiveReaderTest, AMissingArchiveIsNoDescription) {
  // Null is the answer both for a path that does not exist and, in the next line, for one that is
  // a directory.
  EXPECT_EQ(OpenArchiveMember(disk_, dir_ / "NOWHERE.ZIP", ArchiveFormat::kZip), nullptr);
  EXPECT_EQ(OpenArchiveMember(disk_, dir_.path(), ArchiveFormat::kZip), nullptr);
}

TEST_F(ArchiveReaderTest, DamagePastTheTextIsStillSeen) {
  // The text ends at Ctrl-Z; the byte spoilt after it breaks the CRC.
  std::string zip = archive::ZipBytes({ZipFile("FILE_ID.DIZ", "ok\r\n\x1AXXXXXXXX", false)});
  size_t at = zip.find("XXXXXXXX");
  ASSERT_NE(at, std::string::npos);
  // One byte takes the place of another in a member stored uncompressed, so sizes and offsets stay
  // right and the checksum alone disagrees.
  zip[at + 3] = 'Y';
  std::unique_ptr<MemberReader> member =
      OpenArchiveMember(disk_, Put("A.ZIP", zip), ArchiveFormat::kZip);
  ASSERT_NE(member, nullptr);
  char buffer[5];
  // These five bytes are `ok`, the line end and Ctrl-Z, out of 13 in the member; the spoilt byte
  // lies further on, so the read succeeds.
  EXPECT_EQ(member->Read(buffer, sizeof buffer), 5);
  // Finish has to go through the remaining eight bytes to reach the checksum, and so sees damage
  // that a caller stopping at Ctrl-Z would miss.
  EXPECT_FALSE(member->Finish());
  // A failed member stays failed: a further read gives -1, not the 0 of a normal end.
  EXPECT_EQ(member->Read(buffer, sizeof buffer), -1);

  std::string deflated =
      archive::ZipBytes({ZipFile("FILE_ID.DIZ", std::string(3000, 'a') + "text")});
  at = deflated.find("FILE_ID.DIZ") + 11;  // the packed data follows the local name
  // XOR with a nonzero value changes the byte whatever the packer wrote there; assigning a fixed
  // value might leave it as it was.
  deflated[at + 2] ^= 0x55;
  MemberBytes read = ReadAll(Put("B.ZIP", deflated), ArchiveFormat::kZip);
  EXPECT_FALSE(read.found && read.finished);
}

// A member past the cap is no description: a cut text would be stored as if
// it were the whole one. One that says so is refused before it is read.
TEST_F(ArchiveReaderTest, AHugeMemberIsRefusedNeverCut) {
  const std::string line = "A line of a description that goes on and on and on.\r\n";
  // The division drops the part line at the end: 67,108,864 / 53 gives 1,266,204 lines, or
  // 67,108,812 bytes.
  const uint64_t repeat = (uint64_t{64} << 20) / line.size();  // 64 MiB, a few hundred KiB packed
  std::string path = Put("BIG.ZIP", archive::ZipBytes({ZipRepeated("FILE_ID.DIZ", line, repeat)}));
  StringSink errors;
  Diagnostics diagnostics(errors);
  // Null alone could also mean that the archive has no such member, so the message is checked as
  // well.
  EXPECT_EQ(OpenArchiveMember(disk_, path, ArchiveFormat::kZip, kFileIdDiz, &diagnostics), nullptr);
  EXPECT_NE(errors.text.find("BIG.ZIP: archive could not be read (FILE_ID.DIZ is too big"),
            std::string::npos)
      << errors.text;

  // Exactly at the cap is still whole.
  std::string at_cap(static_cast<size_t>(kMaxMemberBytes), 'c');
  std::unique_ptr<MemberReader> member =
      OpenArchiveMember(disk_, Put("CAP.ZIP", archive::ZipBytes({ZipFile("FILE_ID.DIZ", at_cap)})),
                        ArchiveFormat::kZip);
  ASSERT_NE(member, nullptr);
  // No Read comes first, so Finish has to go through the whole member by itself; the byte count
  // below confirms that it did not stop early.
  EXPECT_TRUE(member->Finish());
  EXPECT_FALSE(member->too_big());
  EXPECT_EQ(MemberReaderProbe::BytesRead(*member), kMaxMemberBytes);
}

// A member that keeps giving bytes, whatever its header said: read in
// bounded chunks up to the cap, then failed.
TEST(MemberReaderTest, OneByteMoreThanTheCapFailsTheMember) {
  // Read draws its bytes from ReadSome. This one fills whatever it is asked for and reports
  // neither an end nor an error, so the limit kept by MemberReader is what ends the loop below.
  class Endless : public MemberReader {
   protected:
    long ReadSome(char* buffer, size_t n) override {
      std::memset(buffer, 'e', n);
      return static_cast<long>(n);
    }
  } endless;
  char buffer[8192];
  int64_t total = 0;
  long got;
  while ((got = endless.Read(buffer, sizeof buffer)) > 0) {
    ASSERT_LE(got, static_cast<long>(sizeof buffer));
    total += got;
  }
  EXPECT_EQ(got, -1);
  // The bytes up to the cap are handed out before the failure shows, so a caller must wait for the
  // final result before taking them for the whole text.
  EXPECT_EQ(total, kMaxMemberBytes);
  EXPECT_FALSE(endless.Finish());
  EXPECT_TRUE(endless.too_big());
}

// Reads the archive once through a disk that counts, then again and again with one planned fault
// at a time. README.TXT lies ahead of the description, so the reader has to get past its 200,000
// bytes first.
TEST_F(ArchiveReaderTest, EveryFileOperationGoesThroughTheDisk) {
  std::string path =
      Put("A.ZIP", archive::ZipBytes({ZipFile("README.TXT", std::string(200000, 'r')),
                                      ZipFile("FILE_ID.DIZ", "x\r\n")}));
  {
    FaultyDisk counting(disk_);
    MemberBytes read = ReadAll(path, ArchiveFormat::kZip, &counting);
    EXPECT_TRUE(read.finished);
    EXPECT_EQ(read.bytes, "x\r\n");
    EXPECT_GE(counting.CountOf(DiskOp::kRead, "A.ZIP"), 1);
  }
  for (DiskOp op : {DiskOp::kOpen, DiskOp::kSize, DiskOp::kRead}) {
    for (const Fault& fault : FaultsFor(op)) {
      for (int nth = 1; nth <= 3; ++nth) {
        FaultyDisk faulty(disk_);
        faulty.FailNth(op, "A.ZIP", nth, fault);
        MemberBytes read = ReadAll(path, ArchiveFormat::kZip, &faulty);
        // The run made fewer than `nth` operations of this kind, so no fault struck and there is
        // nothing to judge.
        if (!faulty.fired()) continue;
        SCOPED_TRACE(faulty.LogText());
        if (fault.kind == FaultKind::kShortRead) {
          // Fewer bytes than asked: the next read goes on from there.
          EXPECT_TRUE(read.finished);
          EXPECT_EQ(read.bytes, "x\r\n");
        } else {
          // `found` is left open: a fault may prevent the member from being opened or make it fail
          // part way, and neither may pass for a whole text.
          EXPECT_FALSE(read.finished);
        }
      }
    }
  }
}

}  // namespace
}  // namespace qfx
