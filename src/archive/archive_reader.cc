#include "archive/archive_reader.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "archive/libarchive_api.h"
#include "archive/rar_headers.h"
#include "platform/ascii.h"
#include "platform/diagnostics.h"
#include "platform/dos_error.h"
#include "platform/run_error.h"

namespace qfx {

bool IsMemberName(std::string_view name, std::string_view wanted) {
  if (!name.empty() && name.back() == '/') name.remove_suffix(1);
  return EqualsIgnoringAsciiCase(name, wanted);
}

long MemberReader::Read(char* buffer, size_t n) {
  if (failed_) return -1;
  if (ended_) return 0;
  if (n == 0) return 0;
  if (taken_ >= kMaxMemberBytes) {
    // At the cap: a byte more means a member too large to hold, which is
    // no description at all rather than a cut one.
    char probe;
    long got = ReadSome(&probe, 1);
    if (got != 0) {
      too_big_ = got > 0;
      failed_ = true;
      return -1;
    }
    n = 0;
  }
  int64_t room = kMaxMemberBytes - taken_;
  if (static_cast<int64_t>(n) > room) n = static_cast<size_t>(room);
  long got = n == 0 ? 0 : ReadSome(buffer, n);
  if (got < 0) {
    failed_ = true;
    return -1;
  }
  if (got == 0) {
    ended_ = true;
    // Only a member read to its end is vouched for (its checksum, the
    // archiver's status).
    if (!CompletedWell()) {
      failed_ = true;
      return -1;
    }
    return 0;
  }
  taken_ += got;
  return got;
}

bool MemberReader::Finish() {
  std::vector<char> scratch(64 * 1024);
  while (Read(scratch.data(), scratch.size()) > 0) {
  }
  return !failed_;
}

namespace {

constexpr size_t kChunk = 64 * 1024;

using Clock = std::chrono::steady_clock;

// The formats and filters of kOther. Each filter must be built in: one that
// libarchive would hand to an outside program (its ARCHIVE_WARN) is not
// wanted, and the archive is then no description.
bool SupportOtherFormats(const LibarchiveApi& api, struct archive* a) {
  int (*const formats[])(struct archive*) = {
      api.archive_read_support_format_rar,     api.archive_read_support_format_rar5,
      api.archive_read_support_format_7zip,    api.archive_read_support_format_cab,
      api.archive_read_support_format_iso9660, api.archive_read_support_format_tar,
  };
  int (*const filters[])(struct archive*) = {
      api.archive_read_support_filter_gzip,
      api.archive_read_support_filter_bzip2,
      api.archive_read_support_filter_xz,
      api.archive_read_support_filter_zstd,
  };
  for (auto format : formats) {
    if (format(a) != ARCHIVE_OK) return false;
  }
  for (auto filter : filters) {
    if (filter(a) != ARCHIVE_OK) return false;
  }
  return true;
}

// An archive opened by libarchive over a File of the DiskInterface, with a
// deadline for everything read through it.
class LibarchiveArchive {
 public:
  LibarchiveArchive(const LibarchiveApi& api, std::unique_ptr<File> file, int64_t size, int seconds)
      : api_(api),
        file_(std::move(file)),
        size_(size),
        buffer_(kChunk),
        archive_(api_.archive_read_new()),
        deadline_(Clock::now() + std::chrono::seconds(seconds)) {}

  ~LibarchiveArchive() {
    if (archive_ != nullptr) api_.archive_read_free(archive_);
    file_->Close();
  }
  LibarchiveArchive(const LibarchiveArchive&) = delete;
  LibarchiveArchive& operator=(const LibarchiveArchive&) = delete;

  const LibarchiveApi& api() const { return api_; }
  struct archive* get() {
    return archive_;
  }
  File& file() { return *file_; }
  bool TimedOut() const { return Clock::now() > deadline_; }

  // Opens the archive as `format` only. ZIP and LHA: the one format the
  // ending names, and no filter: a gzip or xz wrapped archive is not what a
  // DOS archiver would have read either. ZIP is read by its central
  // directory only, the one place that says whether a member is a link;
  // the streaming reader would take a link for a file and read a ZIP
  // without its directory, that is a damaged one. The others never include
  // mtree, whose entries name files on this machine to read. False when
  // the format cannot be had, or (`*damaged` set) the archive cannot be
  // opened as one.
  bool Open(ArchiveFormat format, bool* damaged) {
    *damaged = false;
    if (archive_ == nullptr) return false;
    bool supported = false;
    switch (format) {
      case ArchiveFormat::kZip:
        supported = api_.archive_read_support_format_zip_seekable(archive_) == ARCHIVE_OK;
        break;
      case ArchiveFormat::kLha:
        supported = api_.archive_read_support_format_lha(archive_) == ARCHIVE_OK;
        break;
      case ArchiveFormat::kOther: supported = SupportOtherFormats(api_, archive_); break;
    }
    if (!supported) return false;
    api_.archive_read_set_read_callback(archive_, &ReadCallback);
    api_.archive_read_set_seek_callback(archive_, &SeekCallback);
    api_.archive_read_set_skip_callback(archive_, &SkipCallback);
    api_.archive_read_set_callback_data(archive_, this);
    if (api_.archive_read_open1(archive_) != ARCHIVE_OK) {
      *damaged = true;
      return false;
    }
    return true;
  }

 private:
  static la_ssize_t ReadCallback(struct archive* a, void* data, const void** block) {
    auto* self = static_cast<LibarchiveArchive*>(data);
    // Skipping to a member may mean unpacking all before it (a solid 7z, a
    // tar.gz): the clock is looked at with every chunk of input.
    if (self->TimedOut()) {
      self->api_.archive_set_error(a, ETIMEDOUT, "took too long");
      return -1;
    }
    size_t done = 0;
    if (self->file_->Read(self->offset_, self->buffer_.data(), self->buffer_.size(), &done) !=
        kDosOk) {
      self->api_.archive_set_error(a, EIO, "read failed");
      return -1;
    }
    self->offset_ += static_cast<int64_t>(done);
    *block = self->buffer_.data();
    return static_cast<la_ssize_t>(done);
  }

  static la_int64_t SeekCallback(struct archive* a, void* data, la_int64_t offset, int whence) {
    auto* self = static_cast<LibarchiveArchive*>(data);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->offset_ : self->size_;
    int64_t target = base + offset;
    if (target < 0) {
      self->api_.archive_set_error(a, EINVAL, "seek before start");
      return ARCHIVE_FATAL;
    }
    self->offset_ = target;
    return target;
  }

  static la_int64_t SkipCallback(struct archive*, void* data, la_int64_t request) {
    auto* self = static_cast<LibarchiveArchive*>(data);
    int64_t left = self->size_ > self->offset_ ? self->size_ - self->offset_ : 0;
    int64_t skipped = request < left ? request : left;
    if (skipped < 0) skipped = 0;
    self->offset_ += skipped;
    return skipped;
  }

  const LibarchiveApi& api_;
  std::unique_ptr<File> file_;
  int64_t size_;
  int64_t offset_ = 0;
  std::vector<char> buffer_;
  struct archive* archive_;
  Clock::time_point deadline_;
};

// The description member of an archive, positioned at once Find has
// succeeded.
class LibarchiveMember : public MemberReader {
 public:
  LibarchiveMember(const LibarchiveApi& api, std::unique_ptr<File> file, int64_t size)
      : archive_(api, std::move(file), size, kMaxArchiveSeconds), api_(api) {}

  // What kept the member from being a description, for the warning; empty
  // when nothing was amiss (no such member is no trouble).
  const std::string& trouble() const { return trouble_; }

  bool Find(ArchiveFormat format, std::string_view wanted) {
    bool damaged = false;
    if (!archive_.Open(format, &damaged)) {
      if (damaged) trouble_ = "damaged, or not of the kind its name says";
      return false;
    }
    capped_ = format == ArchiveFormat::kOther;
    for (;;) {
      if (archive_.TimedOut()) return false;
      struct archive_entry* entry = nullptr;
      int rc = api_.archive_read_next_header(archive_.get(), &entry);
      // A warning about one member's header (a name that will not convert)
      // does not spoil the others.
      if (rc == ARCHIVE_EOF) return false;
      if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
        trouble_ = "damaged";
        return false;
      }
      const char* name = api_.archive_entry_pathname(entry);
      if (name == nullptr || !IsMemberName(name, wanted)) continue;
      // The first member of that name decides, whatever it is.
      if (api_.archive_entry_filetype(entry) != AE_IFREG ||
          api_.archive_entry_hardlink(entry) != nullptr ||
          api_.archive_entry_symlink(entry) != nullptr) {
        return false;
      }
      if (api_.archive_entry_is_encrypted(entry)) {
        trouble_ = std::string(wanted) + " is encrypted";
        return false;
      }
      // Whatever the format: a member said to be larger than the cap is no
      // description, never a cut one.
      if (api_.archive_entry_size_is_set(entry) &&
          api_.archive_entry_size(entry) > kMaxMemberBytes) {
        trouble_ = std::string(wanted) + " is too big to be a description";
        return false;
      }
      if (api_.archive_format(archive_.get()) == ARCHIVE_FORMAT_RAR) {
        // The old RAR reader skips the CRC check; it is done here.
        expected_crc_ = FindRarMemberCrc(archive_.file(), wanted);
        if (!expected_crc_) return false;
      }
      return true;
    }
  }

 protected:
  long ReadSome(char* buffer, size_t n) override {
    if (archive_.TimedOut()) return -1;
    // The format's check (its CRC) is reported by the read that reaches the
    // member's end: damage, a bad CRC, a missing passphrase are all failures.
    la_ssize_t got = api_.archive_read_data(archive_.get(), buffer, n);
    if (got < 0) return -1;
    crc_ = Crc32Update(crc_, buffer, static_cast<size_t>(got));
    taken_ += got;
    if (capped_ && got > 0 && taken_ == kMaxMemberBytes) {
      // At the cap a member must end here: a longer one, whatever it
      // declared, is no description rather than a cut one.
      char more;
      if (api_.archive_read_data(archive_.get(), &more, 1) != 0 || !CompletedWell()) return -1;
    }
    return static_cast<long>(got);
  }

  bool CompletedWell() override { return !expected_crc_ || *expected_crc_ == crc_; }

 private:
  LibarchiveArchive archive_;
  const LibarchiveApi& api_;
  bool capped_ = false;  // a member longer than the cap is refused
  std::string trouble_;
  std::optional<uint32_t> expected_crc_;  // checked here, not by libarchive
  uint32_t crc_ = 0;
  int64_t taken_ = 0;  // bytes of the member read so far
};

// The library the package depends on: without it the install is broken,
// and going on would store uploads without their descriptions.
const LibarchiveApi& RequiredLibarchive() {
  const LibarchiveApi* api = Libarchive();
  if (api == nullptr) Fail(kFileNotFound, "load", kLibarchiveName);
  return *api;
}

// The archive at `path`, opened for reading, and its size; false when it
// cannot be.
bool OpenWithSize(DiskInterface& disk, const std::string& path, std::unique_ptr<File>* file,
                  int64_t* size) {
  if (disk.Open(path, OpenMode::kRead, file) != kDosOk) return false;
  if ((*file)->Size(size) != kDosOk) {
    (*file)->Close();
    return false;
  }
  return true;
}

}  // namespace

void WarnUnreadable(Diagnostics* diagnostics, const std::string& path, std::string_view why) {
  if (diagnostics == nullptr) return;
  std::string text = path;
  text += ": archive could not be read (";
  text += why;
  text += "); no description taken";
  diagnostics->Warning(text);
}

std::unique_ptr<MemberReader> OpenArchiveMember(DiskInterface& disk, const std::string& path,
                                                ArchiveFormat format, std::string_view wanted,
                                                Diagnostics* diagnostics) {
  const LibarchiveApi& api = RequiredLibarchive();
  std::unique_ptr<File> file;
  int64_t size = 0;
  if (!OpenWithSize(disk, path, &file, &size)) return nullptr;
  auto member = std::make_unique<LibarchiveMember>(api, std::move(file), size);
  if (!member->Find(format, wanted)) {
    if (!member->trouble().empty()) WarnUnreadable(diagnostics, path, member->trouble());
    return nullptr;
  }
  return member;
}

ArchiveTest TestArchiveInProcess(DiskInterface& disk, const std::string& path,
                                 ArchiveFormat format) {
  const LibarchiveApi& api = RequiredLibarchive();
  std::unique_ptr<File> file;
  int64_t size = 0;
  if (!OpenWithSize(disk, path, &file, &size)) return {ArchiveTest::kUntested, "it cannot be read"};
  LibarchiveArchive archive(api, std::move(file), size, kMaxTestSeconds);
  auto timed_out = [] {
    return ArchiveTest{ArchiveTest::kUntested,
                       "its test took more than " + std::to_string(kMaxTestSeconds) + " seconds"};
  };
  bool damaged = false;
  if (!archive.Open(format, &damaged)) {
    if (archive.TimedOut()) return timed_out();
    if (damaged) return {ArchiveTest::kFailed, "it is damaged, or not of the kind its name says"};
    return {ArchiveTest::kUntested, "the archive library cannot read it"};
  }
  std::vector<char> buffer(kChunk);
  for (;;) {
    struct archive_entry* entry = nullptr;
    int rc = api.archive_read_next_header(archive.get(), &entry);
    if (rc == ARCHIVE_EOF) return {};
    if (archive.TimedOut()) return timed_out();
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return {ArchiveTest::kFailed, "it is damaged"};
    const char* name = api.archive_entry_pathname(entry);
    std::string member = name != nullptr ? name : "?";
    if (api.archive_entry_is_encrypted(entry))
      return {ArchiveTest::kUntested, "its member " + member + " is encrypted"};
    if (api.archive_entry_filetype(entry) != AE_IFREG) continue;
    // The old RAR reader skips the CRC check; it is done here.
    std::optional<uint32_t> expected;
    if (api.archive_format(archive.get()) == ARCHIVE_FORMAT_RAR) {
      expected = FindRarMemberCrc(archive.file(), member);
      if (!expected)
        return {ArchiveTest::kUntested, "the CRC of its member " + member + " is not found"};
    }
    uint32_t crc = 0;
    la_ssize_t got;
    while ((got = api.archive_read_data(archive.get(), buffer.data(), buffer.size())) > 0) {
      if (expected) crc = Crc32Update(crc, buffer.data(), static_cast<size_t>(got));
    }
    if (got < 0 || (expected && *expected != crc)) {
      if (archive.TimedOut()) return timed_out();
      return {ArchiveTest::kFailed, "its member " + member + " is damaged"};
    }
  }
}

}  // namespace qfx
