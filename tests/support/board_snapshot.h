#ifndef QFX_TESTS_SUPPORT_BOARD_SNAPSHOT_H_
#define QFX_TESTS_SUPPORT_BOARD_SNAPSHOT_H_

#include <map>
#include <string>
#include <vector>

namespace qfx {
namespace board {

// The bytes of every regular file below a board directory, by relative path.
using Snapshot = std::map<std::string, std::string>;

struct SnapshotRules {
  // QFX-ANNOUNCE.TXT is made anew by every add and refresh.
  bool skip_announcement = false;
  // A link is not the board's own file (a test may plant one).
  bool skip_links = false;
};

Snapshot TakeSnapshot(const std::string& dir, SnapshotRules rules = {});

// TakeSnapshot without QFX-ANNOUNCE.TXT, VERBOSE.DAT and the files named
// in `leave_out` (relative paths); each directory file is shown as its
// records, each with the text it points at in place of its offset, since a
// run that was cut may leave texts in VERBOSE.DAT that no record points at.
Snapshot TakeRecordsSnapshot(const std::string& dir,
                             const std::vector<std::string>& leave_out = {});

// The names of the files that differ between two snapshots, each followed
// by a blank; empty when they are the same.
std::string ChangedFiles(const Snapshot& a, const Snapshot& b);

}  // namespace board
}  // namespace qfx

#endif
