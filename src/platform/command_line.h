#ifndef QFX_PLATFORM_COMMAND_LINE_H_
#define QFX_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace qfx {

// Splits every argument again at each run of characters 1 to 32, as the DOS
// command tail was split, and drops empty pieces. A long option with its
// value (--title=My Board) is one word as it was given: the DOS words know
// no such option, and a value may hold blanks.
std::vector<std::string> SplitArguments(const std::vector<std::string>& raw);

}  // namespace qfx

#endif
