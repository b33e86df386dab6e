#ifndef QFX_COMMANDS_AREA_H_
#define QFX_COMMANDS_AREA_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/session.h"
#include "store/area.h"

namespace qfx {

// What a command says of an area word the catalogue lacks: refresh and flag
// print the board's line, list and add pass over it (standard error names it).
enum class UnknownArea { kPassOver, kSayIt };

// The catalogue's area for an argument or a configuration line; nullopt when
// no record matches. The catalogue is read again on every call.
std::optional<Area> LookUpArea(Board& board, std::string_view typed_name);

// Every area of the catalogue, in order, as if each name had been given.
void ForEachCatalogueArea(Board& board, const std::function<void(const Area&)>& visit);

// The warning for a word that names no area, with the catalogue's names
// nearest to it.
void WarnUnknownArea(Session& session, std::string_view word);

// LookUpArea for a word the command was given; a word the catalogue lacks
// is said as `unknown` asks.
std::optional<Area> FindNamedArea(Session& session, std::string_view word, UnknownArea unknown);

// "AREA NAME: what", the line a command says of one record it changed.
void WriteRecordLine(Console& console, const Area& area, std::string_view record_name,
                     std::string_view what);

// The progress text of an area: its name, its shown path and " - ", with no
// line end.
void WriteAreaProgress(Console& console, const Area& area);

// Goes through the words after the command in order. A word starting with
// "/" is an option and passed over; `take_word`, when given, may claim
// others first (flag tokens); each remaining word is an area, looked up and
// visited when the catalogue has it. Returns whether any area word was given.
bool ForEachAreaArgument(Session& session, UnknownArea unknown,
                         const std::function<void(const Area&)>& visit,
                         const std::function<bool(const std::string&)>& take_word = nullptr);

// The fallback when no area is named: every line of `file_name` in the
// current directory, in order. A missing file prints "Error, could not find
// FILE" and ends the run with 1.
void ForEachConfigLine(Session& session, const char* file_name,
                       const std::function<void(const std::string&)>& visit);

}  // namespace qfx

#endif
