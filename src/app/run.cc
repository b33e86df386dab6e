#include "app/run.h"

#include <unistd.h>

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "app/options.h"
#include "commands/add.h"
#include "commands/check.h"
#include "commands/flag.h"
#include "commands/list.h"
#include "commands/pack.h"
#include "commands/refresh.h"
#include "platform/command_line.h"
#include "platform/dos_error.h"
#include "platform/run_error.h"
#include "store/pack_journal.h"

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

void Dispatch(const std::vector<std::string>& args, Platform platform) {
  // Check only looks: it must work for a user who may only read the board.
  bool only_reads = args[0] == "check";
  HostSettings settings =
      LoadHostSettings(platform.disk, only_reads ? OpenMode::kRead : OpenMode::kReadWrite);
  // A pack a crash interrupted is made whole before anything reads the board.
  RecoverInterruptedPack(platform.disk, settings);
  Session session(platform, std::move(settings), args);
  SetDefaultOptions(session.options);
  ScanOptions(session.args, session.options);

  const std::string& command = session.args[0];
  if (command == "add") {
    AddCommand(session);
  } else if (command == "flag") {
    FlagCommand(session);
  } else if (command == "list") {
    ListCommand(session);
  } else if (command == "refresh") {
    RefreshCommand(session);
  } else if (command == "check") {
    CheckCommand(session);
  } else if (command == "pack") {
    PackCommand(session);
  } else {
    session.console.Write(command);
    session.console.Line("?  Unknown command");
  }
}

void Run(const std::vector<std::string>& args, Platform platform) {
  Console& out = platform.console;
  out.EndLine();
  out.Line("Quillfen Tool version 0.42 --- Written by Pellworth, 03-22-1994");
  out.EndLine();
  if (args.empty()) {
    for (const char* line : kUsage) out.Line(line);
    out.EndLine();
    return;
  }
  Dispatch(args, platform);
}

// The one place a failed run ends: its line follows what was written, on
// standard output unless that is what failed.
int EndWithError(Console& out, Diagnostics& diagnostics, const RunError& error) {
  if (!error.reason().empty()) diagnostics.Error(error.reason());
  std::string line = RunErrorLine(error);
  if (!out.failed()) {
    try {
      out.Write(line);
      out.Flush();
      return error.code();
    } catch (const RunError&) {
    }
  }
  [[maybe_unused]] ssize_t ignored = ::write(2, line.data(), line.size());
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

}  // namespace

int RunQfx(const std::vector<std::string>& arguments, Platform platform) {
  Console& out = platform.console;
  int status = 0;
  try {
    try {
      Run(SplitArguments(arguments), platform);
    } catch (const RunExit& exit) {
      status = exit.status();
    }
    out.Flush();
  } catch (const RunError& error) {
    return EndWithError(out, platform.diagnostics, error);
  } catch (const std::bad_alloc&) {
    return EndWithFault(platform, kNotEnoughMemory, "out of memory");
  } catch (const std::exception& error) {
    return EndWithFault(platform, kGeneralFailure, "internal error", error.what());
  } catch (...) {
    return EndWithFault(platform, kGeneralFailure, "internal error");
  }
  return status;
}

}  // namespace qfx
