#ifndef QFX_PLATFORM_COMMAND_LINE_H_
#define QFX_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace qfx {

// Splits every argument again at each run of characters 1 to 32, as the DOS
// command tail was split, and drops empty pieces.
std::vector<std::string> SplitArguments(const std::vector<std::string>& raw);

}  // namespace qfx

#endif
