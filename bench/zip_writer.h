/*
 * Wraps a libarchive write handle so that a ZIP can be built from byte strings in memory. The
 * constructor opens the file, members are then added one after another, and Close finishes the
 * archive. Failures along the way are thrown as std::runtime_error.
 */
#ifndef QFX_BENCH_ZIP_WRITER_H_
#define QFX_BENCH_ZIP_WRITER_H_

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>
#include <string>

namespace qfx::bench {

// A ZIP archive written member by member with libarchive, every member
// dated 03-22-1994.
class ZipWriter {
 public:
  explicit ZipWriter(const std::string& path) : archive_(archive_write_new()) {
    if (archive_write_set_format_zip(archive_) != ARCHIVE_OK ||
        archive_write_open_filename(archive_, path.c_str()) != ARCHIVE_OK) {
      throw std::runtime_error("cannot write " + path + ": " + archive_error_string(archive_));
    }
  }
  // Freeing also closes an archive still open, but the result is dropped here; call Close first to
  // learn of a failed write.
  ~ZipWriter() { archive_write_free(archive_); }
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  void Add(const std::string& name, const std::string& bytes) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // The size goes into the entry before its header is written, since the header records it.
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_mtime(entry, 764294400, 0);  // 03-22-1994
    // A short write counts as a failure too. The result is kept in ok so that the entry is freed
    // before anything is thrown.
    bool ok = archive_write_header(archive_, entry) == ARCHIVE_OK &&
              archive_write_data(archive_, bytes.data(), bytes.size()) ==
                  static_cast<la_ssize_t>(bytes.size());
    archive_entry_free(entry);
    if (!ok)
      throw std::runtime_error(std::string("zip member ") + name + ": " +
                               archive_error_string(archive_));
  }
  void Close() {
    if (archive_write_close(archive_) != ARCHIVE_OK)
      throw std::runtime_error("cannot finish a zip archive");
  }

 private:
  archive* archive_;
};

}  // namespace qfx::bench

#endif
