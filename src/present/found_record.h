#ifndef QFX_PRESENT_FOUND_RECORD_H_
#define QFX_PRESENT_FOUND_RECORD_H_

#include <string>
#include <string_view>

#include "platform/console.h"
#include "store/file_entry.h"

namespace qfx {

// One line of a search's hits: the area's name (8 columns), the record's
// name (12), its size (right-aligned in 10), its file date and its
// description, in the board's characters, each column two blanks apart.
void ShowFoundRecord(std::string_view area, const EntryView& entry, Console& console);

}  // namespace qfx

#endif
