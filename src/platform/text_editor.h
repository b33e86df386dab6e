#ifndef QFX_PLATFORM_TEXT_EDITOR_H_
#define QFX_PLATFORM_TEXT_EDITOR_H_

#include <string>
#include <string_view>

namespace qfx {

// What a person's edit of a text came to.
struct EditedText {
  bool saved = false;  // the editor ended well; `text` is what it left
  std::string text;
  std::string why;  // for people, when it did not
};

// Lets a person edit `text` in their editor ($VISUAL, else $EDITOR, else
// vi; its words split at blanks, run at the terminal without a shell) on
// the file `file_name` of a private directory, which goes afterwards.
EditedText EditText(std::string_view text, const std::string& file_name);

// All of standard input, a text a person gives; false, with errno set,
// when it cannot be read or holds more than 16 MiB.
bool ReadStandardInput(std::string* text);

// Keeps `text` for a person to take up again, in a new file of TMPDIR (or
// /tmp) whose name holds `stem`; its path, or empty when it could not.
std::string KeepText(std::string_view text, const std::string& stem);

}  // namespace qfx

#endif
