/*
 * Passes a text through a person's editor and back. The text is written to a file in a private
 * directory, the editor runs on it at the terminal, and the file is read back only after an exit
 * with status 0. A step that fails ends the attempt and leaves its reason in the result. The same
 * read loop also serves standard input, and the same write loop serves copies kept in a temporary
 * directory.
 */
#include "platform/text_editor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/private_temp_dir.h"
#include "platform/terminal_program.h"

namespace qfx {

namespace {

// The most of an edited file that is read back: far more than any
// description holds.
constexpr size_t kMostRead = 16 << 20;

// One write may take only part of the text, so what it took is cut from the front and the rest is
// tried again. A write that takes nothing counts as a failure, or the loop could spin.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

bool ReadAllOf(int fd, std::string* text) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // Tested before the end of input is, so a last piece that crossed the limit is refused too.
    // Exactly 16 MiB passes, and the text never grows past the limit by more than one buffer.
    if (text->size() > kMostRead) {
      errno = EFBIG;
      return false;
    }
    if (got == 0) return true;
    text->append(buffer, static_cast<size_t>(got));
  }
}

// Opens the file by its path after the editor is done, so one that the editor replaced by renaming
// another over it is read in its new form.
bool ReadAll(const std::string& path, std::string* text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  bool read = ReadAllOf(fd, text);
  // close may change errno, which EditText reports.
  int error = errno;
  ::close(fd);
  errno = error;
  return read;
}

std::vector<std::string> EditorWords() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr) continue;
    // Its words split at blanks, with no quoting or anything else a
    // shell would do.
    std::vector<std::string> words = SplitArguments({value});
    // A variable that is set but gives no words counts as unset, and the next one is tried.
    if (!words.empty()) return words;
  }
  return {"vi"};
}

std::string Number(int64_t n) {
  std::string text;
  AppendNumber(text, n);
  return text;
}

}  // namespace

EditedText EditText(std::string_view text, const std::string& file_name) {
  EditedText edited;
  PrivateTempDir dir;
  if (!dir.ok()) {
    edited.why = std::string("no private directory for the file to edit: ") + std::strerror(errno);
    return edited;
  }
  std::string path = dir.path() + "/" + file_name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || !WriteAll(fd, text) || ::close(fd) != 0) {
    edited.why = "cannot write " + path + ": " + std::strerror(errno);
    return edited;
  }
  std::vector<std::string> argv = EditorWords();
  std::string editor = argv[0];
  argv.push_back(path);
  TerminalOutcome outcome = RunAtTerminal(argv);
  if (outcome.missing) {
    edited.why = "the editor " + editor + " is not found (set VISUAL or EDITOR)";
  } else if (!outcome.started) {
    edited.why =
        "the editor " + editor + " cannot be started: " + std::strerror(outcome.start_error);
  } else if (!outcome.exited) {
    edited.why = "the editor " + editor + " was ended by signal " + Number(outcome.signal);
  } else if (outcome.exit_status != 0) {
    edited.why = "the editor " + editor + " ended with status " + Number(outcome.exit_status);
  } else if (!ReadAll(path, &edited.text)) {
    edited.why = "cannot read back " + path + ": " + std::strerror(errno);
  } else {
    edited.saved = true;
  }
  return edited;
}

bool ReadStandardInput(std::string* text) { return ReadAllOf(0, text); }

std::string KeepText(std::string_view text, const std::string& stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  path += "/qfx-" + stem + "-XXXXXX.txt";
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  // The 4 is the length of ".txt", which follows the six X. mkstemps writes the chosen name over
  // the X in place, hence the writable copy with its own final null.
  int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return "";
  bool written = WriteAll(fd, text);
  if (::close(fd) != 0 || !written) {
    ::unlink(name.data());
    return "";
  }
  return std::string(name.data());
}

}  // namespace qfx
