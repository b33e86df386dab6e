#ifndef QFX_STORE_DIR_TAIL_JOURNAL_H_
#define QFX_STORE_DIR_TAIL_JOURNAL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "store/dir_file.h"
#include "store/redo_journal.h"

namespace qfx {

// A record of a directory file's new tail: record `record` of `file`, with
// its Offline flag set when `offline` says so.
struct TailRecord {
  DirFile* file = nullptr;
  int32_t record = 0;
  bool offline = false;
};

// Journals the directory file `dir_name` (of dir_path) laid anew from
// record `first` on: the records of `tail` in order, each read now, and
// the file's end after the last of them when it held more (`old_size`
// bytes, a fragment past its last record counted).
void JournalDirTail(JournalWriter& journal, const std::string& dir_name, int32_t first,
                    const std::vector<TailRecord>& tail, int64_t old_size);

}  // namespace qfx

#endif
