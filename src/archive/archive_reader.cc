#include "archive/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos_error.h"

namespace qfx {

bool IsDescriptionName(std::string_view name) {
  static constexpr std::string_view kName = "FILE_ID.DIZ";
  if (!name.empty() && name.back() == '/') name.remove_suffix(1);
  return EqualsIgnoringAsciiCase(name, kName);
}

long MemberReader::Read(char* buffer, size_t n) {
  if (failed_) return -1;
  if (ended_ || taken_ >= kMaxMemberBytes) return 0;
  int64_t room = kMaxMemberBytes - taken_;
  if (static_cast<int64_t>(n) > room) n = static_cast<size_t>(room);
  long got = ReadSome(buffer, n);
  if (got < 0) {
    failed_ = true;
    return -1;
  }
  if (got == 0) {
    ended_ = true;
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

// A libarchive reader over a File of the DiskInterface, positioned at the
// description member once Find has succeeded.
class LibarchiveMember : public MemberReader {
 public:
  LibarchiveMember(std::unique_ptr<File> file, int64_t size)
      : file_(std::move(file)), size_(size), buffer_(kChunk), archive_(archive_read_new()) {}

  ~LibarchiveMember() override {
    if (archive_ != nullptr) archive_read_free(archive_);
    file_->Close();
  }

  bool Find(ArchiveFormat format) {
    if (archive_ == nullptr) return false;
    // The one format the ending names, and no filter: a gzip or xz wrapped
    // archive is not what a DOS archiver would have read either. ZIP is read
    // by its central directory only, the one place that says whether a
    // member is a link; the streaming reader would take a link for a file
    // and read a ZIP without its directory, that is a damaged one.
    int rc = format == ArchiveFormat::kZip ? archive_read_support_format_zip_seekable(archive_)
                                           : archive_read_support_format_lha(archive_);
    if (rc != ARCHIVE_OK) return false;
    archive_read_set_read_callback(archive_, &ReadCallback);
    archive_read_set_seek_callback(archive_, &SeekCallback);
    archive_read_set_skip_callback(archive_, &SkipCallback);
    archive_read_set_callback_data(archive_, this);
    if (archive_read_open1(archive_) != ARCHIVE_OK) return false;

    for (;;) {
      struct archive_entry* entry = nullptr;
      rc = archive_read_next_header(archive_, &entry);
      // A warning about one member's header (a name that will not convert)
      // does not spoil the others.
      if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return false;
      const char* name = archive_entry_pathname(entry);
      if (name == nullptr || !IsDescriptionName(name)) continue;
      // The first member of that name decides, whatever it is.
      return archive_entry_filetype(entry) == AE_IFREG &&
             archive_entry_hardlink(entry) == nullptr && archive_entry_symlink(entry) == nullptr &&
             !archive_entry_is_encrypted(entry);
    }
  }

 protected:
  long ReadSome(char* buffer, size_t n) override {
    la_ssize_t got = archive_read_data(archive_, buffer, n);
    // Damage, a bad CRC, a missing passphrase: all are failures.
    if (got < 0) return -1;
    return static_cast<long>(got);
  }

 private:
  static la_ssize_t ReadCallback(struct archive* a, void* data, const void** block) {
    auto* self = static_cast<LibarchiveMember*>(data);
    size_t done = 0;
    if (self->file_->Read(self->offset_, self->buffer_.data(), self->buffer_.size(), &done) !=
        kDosOk) {
      archive_set_error(a, EIO, "read failed");
      return -1;
    }
    self->offset_ += static_cast<int64_t>(done);
    *block = self->buffer_.data();
    return static_cast<la_ssize_t>(done);
  }

  static la_int64_t SeekCallback(struct archive* a, void* data, la_int64_t offset, int whence) {
    auto* self = static_cast<LibarchiveMember*>(data);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->offset_ : self->size_;
    int64_t target = base + offset;
    if (target < 0) {
      archive_set_error(a, EINVAL, "seek before start");
      return ARCHIVE_FATAL;
    }
    self->offset_ = target;
    return target;
  }

  static la_int64_t SkipCallback(struct archive*, void* data, la_int64_t request) {
    auto* self = static_cast<LibarchiveMember*>(data);
    int64_t left = self->size_ > self->offset_ ? self->size_ - self->offset_ : 0;
    int64_t skipped = request < left ? request : left;
    if (skipped < 0) skipped = 0;
    self->offset_ += skipped;
    return skipped;
  }

  std::unique_ptr<File> file_;
  int64_t size_;
  int64_t offset_ = 0;
  std::vector<char> buffer_;
  struct archive* archive_;
};

}  // namespace

std::unique_ptr<MemberReader> OpenArchiveMember(DiskInterface& disk, const std::string& path,
                                                ArchiveFormat format) {
  std::unique_ptr<File> file;
  if (disk.Open(path, OpenMode::kRead, &file) != kDosOk) return nullptr;
  int64_t size = 0;
  if (file->Size(&size) != kDosOk) {
    file->Close();
    return nullptr;
  }
  auto member = std::make_unique<LibarchiveMember>(std::move(file), size);
  if (!member->Find(format)) return nullptr;
  return member;
}

}  // namespace qfx
