// Arbitrary bytes as an archive: the in-process FILE_ID.DIZ reader takes
// them as a ZIP, as an LHA archive and as one of the other formats (RAR,
// 7z, CAB, ISO 9660, tar), and the header walks as ARJ, ARC and RAR.
// No outside archiver runs. A description found is read the way the add
// command reads it, through the DOS text rules into the stored form.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_headers.h"
#include "archive/archive_reader.h"
#include "archive/rar_headers.h"
#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "platform/disk.h"
#include "platform/real_disk.h"
#include "store/dos_text.h"
#include "store/verbose_store.h"
#include "support/member_reader_probe.h"

namespace {

struct Fixture {
  qfx::RealDisk disk{[](char) { return std::optional<std::string>(); }};
  std::string path = qfx_fuzz::ScratchDir() + "ARCHIVE.BIN";
};

void ReadDescription(qfx::MemberReader& member) {
  int64_t delivered = 0;
  qfx::DosTextReader lines([&](char* buffer, size_t n) -> long {
    long got = member.Read(buffer, n);
    FUZZ_CHECK(got >= -1 && got <= static_cast<long>(n));
    if (got > 0) delivered += got;
    return got;
  });
  qfx::VerboseText text = qfx::ComposeVerboseText(lines);
  FUZZ_CHECK(text.bytes.size() <= qfx::VerboseStore::kMaxStoredLength);
  FUZZ_CHECK(text.length <= text.bytes.size());
  FUZZ_CHECK(text.bytes.empty() || text.bytes.back() == '\r');
  member.Finish();
  FUZZ_CHECK(delivered <= qfx::MemberReaderProbe::BytesRead(member));
  FUZZ_CHECK(qfx::MemberReaderProbe::BytesRead(member) <= qfx::kMaxMemberBytes);
  // Once ended, a member stays ended.
  char probe[16];
  FUZZ_CHECK(member.Read(probe, sizeof probe) <= 0);
}

void WalkHeaders(Fixture& fixture, std::optional<qfx::MemberHeader> (*find)(qfx::File&)) {
  std::unique_ptr<qfx::File> file;
  FUZZ_CHECK(fixture.disk.Open(fixture.path, qfx::OpenMode::kRead, &file) == 0);
  std::optional<qfx::MemberHeader> header = find(*file);
  if (header) {
    FUZZ_CHECK(qfx::IsDescriptionName(header->name));
    FUZZ_CHECK(header->name.back() != '/');
    FUZZ_CHECK(header->size >= 0);
  }
  file->Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture* fixture = new Fixture;
  qfx_fuzz::WriteBytes(fixture->path, std::string_view(reinterpret_cast<const char*>(data), size));

  for (qfx::ArchiveFormat format :
       {qfx::ArchiveFormat::kZip, qfx::ArchiveFormat::kLha, qfx::ArchiveFormat::kOther}) {
    std::unique_ptr<qfx::MemberReader> member =
        qfx::OpenArchiveMember(fixture->disk, fixture->path, format);
    if (member) ReadDescription(*member);
  }
  WalkHeaders(*fixture, &qfx::FindArjDescription);
  WalkHeaders(*fixture, &qfx::FindArcDescription);
  {
    std::unique_ptr<qfx::File> file;
    FUZZ_CHECK(fixture->disk.Open(fixture->path, qfx::OpenMode::kRead, &file) == 0);
    qfx::FindRarMemberCrc(*file, qfx::kFileIdDiz);
    file->Close();
  }
  return 0;
}
