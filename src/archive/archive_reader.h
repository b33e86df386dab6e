#ifndef QFX_ARCHIVE_ARCHIVE_READER_H_
#define QFX_ARCHIVE_ARCHIVE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/disk.h"

namespace qfx {

class Diagnostics;

// The most bytes of a FILE_ID.DIZ member that are ever read. A real one is a
// few hundred bytes and at most 65,535 of them are stored, so an archive
// cannot make the reader (or an archiver) produce more: a larger member is
// no description at all (never a cut one).
constexpr int64_t kMaxMemberBytes = int64_t{4} << 20;

// The members a description is taken from: the long one, and the short
// one some upload tools add.
constexpr std::string_view kFileIdDiz = "FILE_ID.DIZ";
constexpr std::string_view kDescSdi = "DESC.SDI";

// The longest an in-process read of one archive may take, headers, skipped
// members and the member itself together; past it the archive is no
// description.
constexpr int kMaxArchiveSeconds = 10;

// True when name is `wanted` (upper case) in any case of A-Z, with or
// without one trailing "/".
bool IsMemberName(std::string_view name, std::string_view wanted);

// True for FILE_ID.DIZ in any case of A-Z, with or without one trailing "/".
inline bool IsDescriptionName(std::string_view name) { return IsMemberName(name, kFileIdDiz); }

// The data of the description member of an archive, read in chunks.
class MemberReader {
 public:
  virtual ~MemberReader() = default;

  // Fills up to n bytes: how many, 0 at the member's end, -1 when reading
  // failed (a damaged archive, a bad checksum) or the member holds more
  // than kMaxMemberBytes. The contract of a DosTextReader's source.
  long Read(char* buffer, size_t n);

  // Reads what is left, so that damage past the point where the text ended
  // is seen too. True when the member was read completely, vouched for
  // and within the cap.
  bool Finish();

  // Whether reading failed because the member is larger than the cap.
  bool too_big() const { return too_big_; }

 protected:
  // The next bytes of the member: count, 0 at its end, -1 on failure.
  virtual long ReadSome(char* buffer, size_t n) = 0;
  // Checked once the member has been read to its end.
  virtual bool CompletedWell() { return true; }

 private:
  friend class MemberReaderProbe;  // tests see how much was read

  int64_t taken_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool too_big_ = false;
};

enum class ArchiveFormat {
  kZip,
  kLha,
  // The formats no DOS archiver of the board named: RAR (both versions),
  // 7z, CAB, ISO 9660 and tar, bare or in gzip, bzip2, xz or zstd.
  kOther,
};

// Opens the archive at `path` through `disk` in process and finds the first
// member at its root named `member` (FILE_ID.DIZ unless told). Only
// `format` is accepted; ZIP and LHA with no compression filter around them.
// Nothing is written anywhere and no program is started.
//
// nullptr, meaning no description, when the archive cannot be opened or
// read, is not of that format, holds no such member, or when the first such
// member is not a regular file (a link, a directory, a device) or is
// encrypted, or larger than kMaxMemberBytes (declared so, or its reads
// fail once that shows), and for every format when reading takes longer
// than kMaxArchiveSeconds. A damaged or encrypted archive, or a member too
// large, is warned of on `diagnostics` when one is given.
std::unique_ptr<MemberReader> OpenArchiveMember(DiskInterface& disk, const std::string& path,
                                                ArchiveFormat format,
                                                std::string_view member = kFileIdDiz,
                                                Diagnostics* diagnostics = nullptr);

// What an archive's own test found: every member read whole, through its
// checksum where the format has one.
struct ArchiveTest {
  enum Outcome {
    kPassed,
    kFailed,    // damaged: a member, a header or a checksum is wrong
    kUntested,  // it could not be told (encrypted, too slow, no archiver)
  };
  Outcome outcome = kPassed;
  std::string why;  // for kFailed and kUntested: "its member X is damaged"
};

// The longest an archive's test may take.
constexpr int kMaxTestSeconds = 60;

// Tests the archive at `path` in process, as `format` reads it (see
// OpenArchiveMember); nothing is written anywhere.
ArchiveTest TestArchiveInProcess(DiskInterface& disk, const std::string& path,
                                 ArchiveFormat format);

// "PATH: archive could not be read (WHY); no description taken".
void WarnUnreadable(Diagnostics* diagnostics, const std::string& path, std::string_view why);

}  // namespace qfx

#endif
