/*
 * Builds a one-member ZIP archive in memory and returns its bytes, throwing if a write step fails.
 */
#include "support/zip_builder.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>
#include <vector>

namespace qfx {
namespace board {

std::string ZipWithMember(const std::string& member_name, const std::string& content) {
  // Twice the content plus room for headers: 100 bytes get 4296.
  std::vector<char> buffer(content.size() * 2 + 4096);
  size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_zip(writer);
  archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, member_name.c_str());
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
  bool ok = archive_write_header(writer, entry) == ARCHIVE_OK &&
            archive_write_data(writer, content.data(), content.size()) == static_cast<la_ssize_t>(content.size());
  archive_entry_free(entry);
  // Closing writes the central directory, so `used` is complete only afterwards. It stands left of
  // && to run even after an earlier failure.
  ok = archive_write_close(writer) == ARCHIVE_OK && ok;
  archive_write_free(writer);
  if (!ok) throw std::runtime_error("cannot build a ZIP archive");
  return std::string(buffer.data(), used);
}

}  // namespace board
}  // namespace qfx
