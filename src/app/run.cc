#include "app/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_table.h"
#include "app/dry_run_summary.h"
#include "app/front_door.h"
#include "app/help.h"
#include "app/mistakes.h"
#include "app/options.h"
#include "platform/command_line.h"
#include "platform/dos_error.h"
#include "platform/interrupt.h"
#include "platform/lock_timeout.h"
#include "platform/overlay_disk.h"
#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "store/board_lock.h"
#include "store/journal_settle.h"
#include "store/journal_view.h"

namespace qfx {

namespace {

constexpr const char* kUsage[] = {
    "USAGE:  QFX command [options] [file.1 [file.2 [...]]]",
    "command",
    "   add     - Add FILES.BBS to *.DIR file (QFX-ADD.CFG or file.1 [...])",
    "   flag    - Adjusts flags [+|-]Free/Validated/Hatched/Resume/Offline/Protected",
    "   list    - List *.DIR files (QFX-LIST.CFG or file.1 [...])",
    "   refresh - Refresh specified file areas (file.1 [...])",
    "[options]",
    "   /#XXX   - Override uploader user number with XXX (add/refresh)",
    "   /a      - Generate QFX-ANNOUNCE.TXT file (add/refresh)",
    "   /d      - Do not use FILE_ID.DIZ as verbose description (add/refresh)",
    "   /f      - Show file flags (list)",
    "   /F      - Flag files as free (add/refresh)",
    "   /H      - Flag files as hatched (refresh)",
    "   /nXX_YY - Override uploader user name with XX YY (add/refresh)",
    "   /pXXX   - Assign XXX file points per file (add/refresh)",
    "   /q      - Quiet mode (add/flag/refresh)",
    "   /u      - Show unvalidated files (list)",
    "   /U      - Flag files as unvalidated (add)",
    "   /v      - Refresh unvalidated files (refresh)",
};

// The board's own tool's banner, fixed: it is part of what the board and
// its scripts see, whatever the version of this build.
constexpr const char* kBanner = "Quillfen Tool version 0.42 --- Written by Pellworth, 03-22-1994";

// Says on standard error what a run did with a journal an interrupted run left.
void TellOfJournal(const JournalSettled& settled, const HostSettings& settings,
                   Diagnostics& diagnostics) {
  std::string path = JournalPath(settings);
  switch (settled.outcome) {
    case JournalSettled::Outcome::kNone: return;
    case JournalSettled::Outcome::kDiscarded:
      diagnostics.Warning("removed " + path +
                          ", left by a run interrupted before it changed any file");
      return;
    case JournalSettled::Outcome::kFinished:
      if (!settled.replay.abandoned.empty()) {
        diagnostics.Warning("put back the changes of an interrupted run, from " + path + ": " +
                            settled.replay.abandoned);
        return;
      }
      diagnostics.Warning("finished the changes of an interrupted run, from " + path);
      if (settled.replay.records_left > 0) {
        diagnostics.Warning(std::to_string(settled.replay.records_left) +
                            " records another program changed since were left as it made them; "
                            "qfx check tells whether their texts are whole");
      }
      return;
    case JournalSettled::Outcome::kShown:
      diagnostics.Warning("an interrupted run left " + path +
                          ": the board is read as it is once that is finished, which the next "
                          "run that writes does");
      return;
    case JournalSettled::Outcome::kLeft:
      diagnostics.Warning(path +
                          ", left by an interrupted run that changed no file, is removed "
                          "by the next run that writes");
      return;
  }
}

// QF.DAT, from where the run was started or from -C DIR. One that is not
// there most often means qfx was started outside the board.
HostSettings LoadBoardSettings(DiskInterface& disk, OpenMode mode, const FrontDoor& door) {
  try {
    return LoadHostSettings(disk, mode);
  } catch (RunError& error) {
    if (error.code() != kFileNotFound || error.file() != "QF.DAT") throw;
    std::string hint = door.board ? "; is " + *door.board + " the board's directory?"
                                  : "; run qfx in the board's directory or give -C DIR";
    error.WithDetail(FailureDetail(error, disk) + hint);
    throw;
  }
}

void Dispatch(const std::vector<std::string>& args, const FrontDoor& door, Platform platform,
              JournalView& view) {
  const CommandInfo* command = FindCommand(args[0]);
  bool dos = command == nullptr || command->dos;
  // The other board files are opened for writing too, unless the command
  // changes them; only a run that may change them finishes a journal.
  bool writes = dos || (command != nullptr && command->changes_files);
  bool finishes = command != nullptr && command->changes_files && !platform.dry_run;
  HostSettings settings =
      LoadBoardSettings(platform.disk, dos ? OpenMode::kReadWrite : OpenMode::kRead, door);
  // The board lock, for the whole run, before any file QF.DAT names is
  // read. A dry run writes nothing, so it never needs it exclusive.
  bool exclusive = command != nullptr && command->rewrites_board && !platform.dry_run;
  BoardLock board(platform.disk, exclusive ? LockKind::kExclusive : LockKind::kShared,
                  finishes ? OpenMode::kReadWrite : OpenMode::kRead);
  // A journal an interrupted run left is dealt with before anything reads
  // the board.
  TellOfJournal(SettleJournal(platform.disk, settings, board, finishes, view), settings,
                platform.diagnostics);
  // The options are read once, before the command starts.
  RunOptions options;
  SetDefaultOptions(options);
  if (dos) ScanOptions(args, options);
  options.all_formats = door.all_formats;
  options.upload_checks = door.upload_checks;
  Session session(platform, std::move(settings), args, std::move(options),
                  writes ? OpenMode::kReadWrite : OpenMode::kRead);
  session.board.lock = &board;

  if (command != nullptr) {
    if (dos) WarnWrongCaseOptions(session.run.args, *command, session.run.diagnostics);
    command->run(session);
  } else {
    session.run.console.Write(args[0]);
    session.run.console.Line("?  Unknown command");
    // The board's line, and a failure a script can see.
    session.run.diagnostics.Error(UnknownCommandText(args[0]));
    throw RunExit(kUsageStatus);
  }
}

void Run(const std::vector<std::string>& args, const FrontDoor& door, Platform platform,
         JournalView& view) {
  const CommandInfo* command = args.empty() ? nullptr : FindCommand(args[0]);
  if ((command == nullptr || command->dos) && !door.quiet) {
    Console& out = platform.console;
    out.EndLine();
    out.Line(kBanner);
    out.EndLine();
    // Standard output is tried before any file is touched: a run whose
    // output cannot be written changes nothing.
    out.Flush();
  }
  if (args.empty()) {
    Console& out = platform.console;
    for (const char* line : kUsage) out.Line(line);
    out.EndLine();
    return;
  }
  Dispatch(args, door, platform, view);
}

// The one place a failed run ends: its line follows what was written, on
// standard output unless that is what failed, and standard error says why
// in the host's terms. A reader of standard output that has gone is told
// nothing, and nothing more is said.
int EndWithError(Platform platform, const RunError& error) {
  Console& out = platform.console;
  if (error.quiet()) return error.code();
  std::string detail = FailureDetail(error, platform.disk);
  bool written = false;
  if (!out.failed()) {
    try {
      out.Write(RunErrorText(error));
      out.EndLine();
      out.Flush();
      written = true;
    } catch (const RunError& failed) {
      if (failed.quiet()) return error.code();
    }
  }
  if (!written) {
    std::string line = RunErrorLine(error);
    [[maybe_unused]] ssize_t ignored = ::write(2, line.data(), line.size());
  }
  platform.diagnostics.Error(detail);
  return error.code();
}

// A run ended by something other than a failed file operation: what was
// written goes out if it can, and one line on standard error says why.
// Nothing here may throw again.
int EndWithFault(Platform& platform, int status, std::string_view why,
                 std::string_view detail = "") noexcept {
  try {
    if (!platform.console.failed()) platform.console.Flush();
  } catch (...) {
  }
  try {
    std::string line(why);
    if (!detail.empty()) line.append(": ").append(detail);
    platform.diagnostics.Error(line);
  } catch (...) {
  }
  return status;
}

// The words of the command line, each split again at blanks as the DOS
// command tail was, but for a command that takes them whole.
std::vector<std::string> WordsOfCommandLine(const std::vector<std::string>& line) {
  const CommandInfo* command = line.empty() ? nullptr : FindCommand(line[0]);
  if (command != nullptr && command->whole_words) return line;
  return SplitArguments(line);
}

// The run of a command line whose global options are read.
int RunCommandLine(const std::vector<std::string>& words, const FrontDoor& door, Platform platform,
                   JournalView& view) {
  int status = 0;
  try {
    try {
      Run(words, door, platform, view);
    } catch (const RunExit& exit) {
      status = exit.status();
    }
    platform.console.Flush();
  } catch (const RunError& error) {
    return EndWithError(platform, error);
  } catch (const RunInterrupted& interrupted) {
    // Files are closed and private directories gone by now; what was
    // written to the console still goes out.
    try {
      platform.console.Flush();
    } catch (const RunError&) {
    }
    return 128 + interrupted.signal();
  } catch (const std::bad_alloc&) {
    return EndWithFault(platform, kNotEnoughMemory, "out of memory");
  } catch (const std::exception& error) {
    return EndWithFault(platform, kGeneralFailure, "internal error", error.what());
  } catch (...) {
    return EndWithFault(platform, kGeneralFailure, "internal error");
  }
  return status;
}

// Text for the host written straight out: --help and --version.
int WriteHostText(Console& out, const std::string& text) {
  try {
    out.WriteHost(text);
    out.Flush();
  } catch (const RunError& error) {
    return error.code();
  }
  return 0;
}

// The help a command line asks for: a command's when it names one (as
// the command word, or after help), else the general help.
std::string HelpFor(const std::vector<std::string>& words) {
  const CommandInfo* command = nullptr;
  if (!words.empty()) command = FindCommand(words[0]);
  if (command == nullptr && words.size() > 1 && words[0] == "help") command = FindCommand(words[1]);
  return command != nullptr ? CommandHelpText(*command) : HelpText();
}

// qfx help [COMMAND]: needs no board.
int HelpCommand(const std::vector<std::string>& words, Platform platform) {
  if (words.size() > 2) {
    platform.diagnostics.Error("help takes one command word; see qfx --help");
    return kUsageStatus;
  }
  if (words.size() == 2 && FindCommand(words[1]) == nullptr) {
    platform.diagnostics.Error(UnknownCommandText(words[1]));
    return kUsageStatus;
  }
  return WriteHostText(platform.console, HelpFor(words));
}

}  // namespace

int RunQfx(const std::vector<std::string>& arguments, Platform platform) {
  FrontDoor door;
  std::string problem = ParseFrontDoor(arguments, &door);
  if (!problem.empty()) {
    platform.diagnostics.Error(problem + "; see qfx --help");
    return kUsageStatus;
  }
  if (door.console_text) platform.console.set_text(*door.console_text);
  platform.diagnostics.set_warnings(!door.no_warnings);
  platform.diagnostics.set_quiet(door.quiet);
  std::vector<std::string> words = WordsOfCommandLine(door.command_line);
  if (door.help || HelpAsked(words)) return WriteHostText(platform.console, HelpFor(words));
  if (door.version) return WriteHostText(platform.console, VersionLine());
  if (!words.empty() && words[0] == "help") return HelpCommand(words, platform);
  std::string misplaced = MisplacedGlobalOption(words);
  if (!misplaced.empty()) {
    platform.diagnostics.Error(misplaced);
    return kUsageStatus;
  }
  std::string timeout_problem = EnvironmentLockTimeout().problem;
  if (!timeout_problem.empty()) platform.diagnostics.Warning(timeout_problem);

  // A board named on the command line is a directory of the host: its
  // disk is the real one, with relative paths taken from there.
  std::optional<RealDisk> board_disk;
  DiskInterface* disk = &platform.disk;
  if (door.board) {
    struct stat st;
    int error = ::stat(door.board->c_str(), &st) != 0 ? errno : !S_ISDIR(st.st_mode) ? ENOTDIR : 0;
    if (error != 0) {
      platform.diagnostics.Error("board directory " + *door.board + ": " + std::strerror(error));
      return kPathNotFound;
    }
    board_disk.emplace(EnvironmentDriveMap(), *door.board);
    disk = &*board_disk;
  }
  // The board as a journal an interrupted run left would leave it, for a
  // run that may not finish the journal; below a dry run's overlay, which
  // shows that board changed as the run would change it.
  JournalView view(*disk);
  disk = &view;
  std::optional<OverlayDisk> overlay;
  if (door.dry_run) {
    overlay.emplace(*disk);
    disk = &*overlay;
  }

  int status = RunCommandLine(
      words, door,
      Platform{*disk, platform.console, platform.clock, platform.diagnostics, door.dry_run}, view);
  if (overlay) {
    for (const std::string& line : DryRunSummary(overlay->Changes()))
      platform.diagnostics.Note(line);
  }
  return status;
}

}  // namespace qfx
