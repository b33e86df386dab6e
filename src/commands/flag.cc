/*
 * Sets and clears flags on the records of whole areas. FlagCommand gathers the tokens into one
 * FlagChanges through ApplyFlagToken, and FlagArea rewrites an area's records with what has been
 * gathered so far. With the words "A +F B", area A is rewritten unchanged and B gets F.
 */
#include "commands/flag.h"

#include <optional>

#include "commands/area.h"
#include "commands/area_pass.h"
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
    // Each token enters one set and leaves the other, which keeps the two apart: +F followed by -F
    // leaves F in `remove` alone.
    changes.add.Add(*flag);
    changes.remove.Remove(*flag);
  } else {
    changes.remove.Add(*flag);
    changes.add.Remove(*flag);
  }
}

int32_t FlagArea(Session& session, const std::string& dir_file_path, const FlagChanges& changes) {
  AreaPass pass(session, dir_file_path, PassKind::kWriting);
  int32_t count = pass.ForEach([&](FileEntry& entry, int32_t n) {
    // Flags in neither set stay as they are: bits 0x05 with 0x02 to add and 0x01 to remove become
    // 0x06.
    entry.flags = FlagSet(
        static_cast<uint8_t>((entry.flags.bits() | changes.add.bits()) & ~changes.remove.bits()));
    if (!session.run.options.quiet) session.Show(entry, kEveryRecordWithFlags);
    pass.Write(n, entry);
  });
  pass.Finish();
  return count;
}

void FlagCommand(Session& session) {
  Console& out = session.run.console;
  FlagChanges changes;
  // A flag token changes what the areas after it get.
  auto take_flag_token = [&](const std::string& word) {
    // False leaves the word to be taken as an area; a bad token still returns true below, so it is
    // never looked up as one.
    if (word[0] != '+' && word[0] != '-') return false;
    // The board passes over a token that names no flag in silence.
    if (word.size() < 2 || !FlagOfLetter(UpperCase(word.substr(1, 1))[0])) {
      session.run.diagnostics.Warning("flag token " + word +
                                      " names no flag and is passed over: +X sets and -X clears "
                                      "flag X, one of F V H R O P");
    }
    ApplyFlagToken(word, changes);
    return true;
  };
  ForEachAreaArgument(
      session, UnknownArea::kSayIt,
      [&](const Area& area) {
        WriteAreaProgress(out, area);
        int32_t count = FlagArea(session, area.dir_file_path, changes);
        out.EndLine();
        out.Number(count);
        out.Line(" Files refreshed");
      },
      take_flag_token);
}

}  // namespace qfx
