#ifndef QFX_TESTS_SUPPORT_CURATION_BOARD_H_
#define QFX_TESTS_SUPPORT_CURATION_BOARD_H_

#include <string>

namespace qfx {
namespace board {

// A board for the commands that move and rename: the small board's frame
// with GAMES holding ALPHA.ZIP, BETA.ZIP, GONE.TXT (its file missing),
// DUP.ZIP and ONLYFILE.ZIP, and UTILS holding DUP.ZIP; every file but
// GONE.TXT's in its area's directory, holding its own name, and
// ONLYFILE.ZIP in UTILS's directory as well, with no record there.
void WriteCurationBoard(const std::string& dir);

// The board as a person would check it: each area's records (name, flags
// and the record's bytes in hex digest form) and each area directory's
// files with their bytes. Equal for two boards whose records and files are
// the same.
std::string CurationState(const std::string& dir);

}  // namespace board
}  // namespace qfx

#endif
