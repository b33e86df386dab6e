/*
 * Fills an area from its catalogue record: only the shown path is cut, and the directory file
 * follows the stored name, not the typed one.
 */
#include "store/area.h"

#include "store/dir_file.h"
#include "store/text.h"

namespace qfx {

Area::Area(const AreaRecord& record, int32_t number, const HostSettings& settings,
           std::string_view typed_name)
    : number(number),
      typed_name(typed_name),
      name(record.name),
      title(record.title),
      full_path(record.path),
      shown_path(Cut(record.path, kAreaPathRoom)),
      dir_file_path(DirFilePath(settings, record.name)) {}

}  // namespace qfx
