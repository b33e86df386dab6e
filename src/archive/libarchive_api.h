#ifndef QFX_ARCHIVE_LIBARCHIVE_API_H_
#define QFX_ARCHIVE_LIBARCHIVE_API_H_

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace qfx {

// The libarchive functions the in-process reader calls, each under its
// own name.
#define QFX_LIBARCHIVE_FUNCTIONS(X)           \
  X(archive_read_new)                         \
  X(archive_read_free)                        \
  X(archive_read_support_format_zip_seekable) \
  X(archive_read_support_format_lha)          \
  X(archive_read_support_format_rar)          \
  X(archive_read_support_format_rar5)         \
  X(archive_read_support_format_7zip)         \
  X(archive_read_support_format_cab)          \
  X(archive_read_support_format_iso9660)      \
  X(archive_read_support_format_tar)          \
  X(archive_read_support_filter_gzip)         \
  X(archive_read_support_filter_bzip2)        \
  X(archive_read_support_filter_xz)           \
  X(archive_read_support_filter_zstd)         \
  X(archive_read_set_read_callback)           \
  X(archive_read_set_seek_callback)           \
  X(archive_read_set_skip_callback)           \
  X(archive_read_set_callback_data)           \
  X(archive_read_open1)                       \
  X(archive_read_next_header)                 \
  X(archive_read_data)                        \
  X(archive_set_error)                        \
  X(archive_format)                           \
  X(archive_entry_pathname)                   \
  X(archive_entry_filetype)                   \
  X(archive_entry_hardlink)                   \
  X(archive_entry_symlink)                    \
  X(archive_entry_is_encrypted)               \
  X(archive_entry_size)                       \
  X(archive_entry_size_is_set)

// libarchive is opened the first time an archive is read rather than
// linked: linked, every run would map it and the dozen libraries it
// pulls in (ICU, libxml2, the compressors), which is most of the start-up
// of a run that never reads an archive.
struct LibarchiveApi {
#define QFX_LIBARCHIVE_POINTER(name) decltype(&::name) name = nullptr;
  QFX_LIBARCHIVE_FUNCTIONS(QFX_LIBARCHIVE_POINTER)
#undef QFX_LIBARCHIVE_POINTER
};

// The library the package depends on, by its ABI name.
inline constexpr const char* kLibarchiveName = "libarchive.so.13";

// Loads `soname` and looks up every function; nullptr when the library or
// any function is missing. The library stays loaded. The reader uses
// Libarchive.
std::unique_ptr<LibarchiveApi> LoadLibarchive(const char* soname);

// kLibarchiveName, loaded once on first use and kept for the whole run;
// nullptr when it cannot be loaded.
const LibarchiveApi* Libarchive();

}  // namespace qfx

#endif
