/*
 * Turns away empty and unsafe names before they reach the directory search it holds.
 */
#include "platform/file_search.h"

#include "platform/dos_path.h"

namespace qfx {

std::optional<FoundFile> DataFileSearch::Find(const std::string& name) {
  if (name.empty() || IsUnsafeDataName(name)) return std::nullopt;
  return search_->Find(name);
}

}  // namespace qfx
