#include "commands/flag.h"

#include <optional>

#include "store/dir_file.h"
#include "store/text.h"

namespace qfx {

namespace {

std::optional<Flag> FlagOfLetter(char letter) {
  switch (letter) {
    case 'F': return Flag::kFree;
    case 'V': return Flag::kValidated;
    case 'H': return Flag::kHatched;
    case 'R': return Flag::kResume;
    case 'O': return Flag::kOffline;
    case 'P': return Flag::kProtected;
    default: return std::nullopt;
  }
}

}  // namespace

void ApplyFlagToken(std::string_view token, FlagChanges& changes) {
  if (token.size() < 2) return;
  std::optional<Flag> flag = FlagOfLetter(UpperCase(token.substr(1, 1))[0]);
  if (!flag) return;
  if (token[0] == '+') {
    changes.add.Add(*flag);
    changes.remove.Remove(*flag);
  } else {
    changes.remove.Add(*flag);
    changes.add.Remove(*flag);
  }
}

int32_t FlagArea(Session& session, const std::string& dir_file_path, const FlagChanges& changes) {
  DirFile file(session.disk, dir_file_path);
  int32_t count = ForEachEntry(file, [&](FileEntry& entry, int32_t n) {
    entry.flags = FlagSet(
        static_cast<uint8_t>((entry.flags.bits() | changes.add.bits()) & ~changes.remove.bits()));
    if (!session.options.quiet) session.Show(entry);
    file.WriteEntry(n, entry);
  });
  file.Close();
  session.verbose.EndReading();
  return count;
}

void FlagCommand(Session& session) {
  Console& out = session.console;
  FlagChanges changes;
  session.options.show_flags = true;
  session.options.show_unvalidated = true;
  for (size_t i = 1; i < session.args.size(); ++i) {
    const std::string& argument = session.args[i];
    if (argument[0] == '+' || argument[0] == '-') {
      ApplyFlagToken(argument, changes);
      continue;
    }
    if (argument[0] == '/') continue;
    if (session.LookUpArea(argument) < 0) {
      out.Write(argument);
      out.Line(" does not exist as a file area");
      continue;
    }
    session.WriteAreaProgress();
    int32_t count = FlagArea(session, DirFilePath(session.settings, session.area_name), changes);
    out.EndLine();
    out.Number(count);
    out.Line(" Files refreshed");
  }
}

}  // namespace qfx
