#ifndef QFX_PRESENT_ENTRY_DISPLAY_H_
#define QFX_PRESENT_ENTRY_DISPLAY_H_

#include "platform/console.h"
#include "store/file_entry.h"
#include "store/verbose_store.h"

namespace qfx {

struct DisplaySwitches {
  bool show_unvalidated = false;
  bool show_flags = false;
};

// Prints one record in the console layout: an empty line, the name line,
// the uploader line, the description and the verbose lines. An entry
// without Validated prints nothing unless show_unvalidated is set.
void ShowEntry(const EntryView& entry, DisplaySwitches switches, VerboseStore& verbose,
               Console& console);
inline void ShowEntry(const FileEntry& entry, DisplaySwitches switches, VerboseStore& verbose,
                      Console& console) {
  ShowEntry(ViewOf(entry), switches, verbose, console);
}

// The words of the flags present, in element order, each with its blank.
std::string FlagWords(FlagSet flags);

// The name padded to 16 columns (never cut), as both layouts begin.
void AppendPaddedName(std::string& out, const std::string& name);

}  // namespace qfx

#endif
