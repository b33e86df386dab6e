#ifndef QFX_COMMANDS_DIZ_SUMMARY_H_
#define QFX_COMMANDS_DIZ_SUMMARY_H_

#include <optional>
#include <string>
#include <string_view>

namespace qfx {

// What a line of a FILE_ID.DIZ or DESC.SDI gives as a record's one-line
// description, nullopt for a line with no letter or digit (a border, an
// empty line). ANSI sequences and control bytes go first (a tab becomes a
// blank); then the frame characters at both ends (CP437 box drawing and
// blocks, 176 to 223, and | - = * + # ~), but only a run of them that does
// not touch a letter or digit, so "C++" keeps its "++"; then the blanks at
// both ends, and each inner run of blanks becomes one. Cut to 60.
std::optional<std::string> DizSummaryLine(std::string_view line);

}  // namespace qfx

#endif
