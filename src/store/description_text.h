#ifndef QFX_STORE_DESCRIPTION_TEXT_H_
#define QFX_STORE_DESCRIPTION_TEXT_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/verbose_store.h"

namespace qfx {

// Descriptions a person gives in UTF-8 (on the command line, in a file, in
// an editor), in the board's characters, and back for the editor. A
// leading byte order mark is passed over.

// Text in CP437, each character converted; nullopt, with `why` said, for
// one CP437 cannot hold, or for a control character unless `controls`.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8, std::string* why,
                                         bool controls = false);

// The short description: at most 60 characters, each one CP437 holds and
// none a control character. nullopt, with `why` said for people, when it
// cannot be stored.
std::optional<std::string> ShortDescriptionFromUtf8(std::string_view utf8, std::string* why);

// A long description whose lines end in CR LF, LF or CR, in the stored form
// (as ComposeVerboseText makes it of a FILE_ID.DIZ): a line cut to 60
// characters, the text to 65,535 bytes, each cut told to `note`; Ctrl-Z
// ends the text, as on DOS. nullopt, with `why` said, for a character CP437
// cannot hold, or one whose byte ends a line or the text there (♪ ◙ →).
std::optional<VerboseText> LongDescriptionFromUtf8(
    std::string_view utf8, std::string* why,
    const std::function<void(const std::string&)>& note = nullptr);

// The text an editor is given: the short description on the first line,
// an empty line, then the lines of the long description (as the verbose
// store reads it), in UTF-8 with LF line ends.
std::string EditableDescription(std::string_view description, std::string_view long_text);

// An edited text taken apart: the first line is the short description,
// the lines after the empty line below it the long one (from the second
// line when that is not empty), its empty lines at the end dropped.
struct EditedDescription {
  bool emptied = false;  // nothing left but blanks and line ends
  std::string short_utf8;
  std::string long_utf8;  // each line ended by LF
};
EditedDescription ParseEditedDescription(std::string_view text);

}  // namespace qfx

#endif
