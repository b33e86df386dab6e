/*
 * Finds an area by its cut and upper-cased name, and can start a progress line with that name and
 * path.
 */
#include "commands/session.h"

#include "store/text.h"

namespace qfx {

int32_t Session::LookUpArea(std::string_view name) {
  area_name = UpperCase(Cut(name, AreaRecord::kNameRoom));
  return FindArea(disk, settings, area_name, &area_path, &area);
}

void Session::WriteAreaProgress() {
  console.Write(area_name);
  console.Write(' ');
  console.Write(area_path);
  console.Write(" - ");
}

}  // namespace qfx
