#ifndef QFX_TESTS_SUPPORT_PACK_BOARD_H_
#define QFX_TESTS_SUPPORT_PACK_BOARD_H_

#include <string>
#include <vector>

namespace qfx {
namespace board {

// A board for runs against a pack: areas AREA0 ... each of `records`
// records, every one with a text and before it a stale text no record
// points to; and area NEW, with no record yet, whose directory holds
// `uploads` archives N0.ZIP ... listed in its FILES.BBS, each with a
// FILE_ID.DIZ "Upload i".
void WritePackBoard(const std::string& dir, int areas, int records, int uploads);

// "NAME text" for every record of DIRS/`dir_file`, "<outside>" for a text
// that lies past the store.
std::vector<std::string> RecordTexts(const std::string& dir, const std::string& dir_file);
// The same for the areas of WritePackBoard, one after the other.
std::vector<std::string> PackBoardTexts(const std::string& dir, int areas);

}  // namespace board
}  // namespace qfx

#endif
