#ifndef QFX_COMMANDS_SESSION_H_
#define QFX_COMMANDS_SESSION_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/upload_checks.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/disk.h"
#include "present/entry_display.h"
#include "store/host_settings.h"
#include "store/verbose_store.h"

namespace qfx {

class BoardLock;

// The switches and overrides of one run, set by the option scan.
struct RunOptions {
  int32_t user_number_override = -1;  // -1: none
  std::string user_name_override;     // empty: none
  bool mark_unvalidated = false;      // /U
  bool mark_free = false;             // /F
  bool announce = false;              // /a
  bool unvalidated_only = false;      // /v
  bool quiet = false;                 // /q
  bool mark_hatched = false;          // /H
  bool use_file_id = true;            // cleared by /d
  bool show_unvalidated = false;      // /u
  bool show_flags = false;            // /f
  int16_t points_override = -1;       // -1: none
  bool all_formats = false;           // --all-formats: archives told by content
  UploadChecks upload_checks;         // --skip-dupes, --check-command, ...
};

// Add, refresh and flag show every record they touch, with its flags.
constexpr DisplaySwitches kEveryRecordWithFlags{true, true};

// What the platform gives a run.
struct Platform {
  DiskInterface& disk;
  Console& console;
  Clock& clock;
  Diagnostics& diagnostics;
  // -n: the run changes no file, not even one it writes for the user.
  bool dry_run = false;
};

// The board a run works on: the disk it lies on, the settings read from
// its QF.DAT, how its files open, and VERBOSE.DAT, which all its areas
// share. It holds nothing of any one area. `mode` is how the catalogue,
// the directory files and VERBOSE.DAT open: for reading and writing as the
// board's tools do, or kRead for a command that only reads.
struct Board {
  Board(DiskInterface& disk, HostSettings host, OpenMode mode)
      : disk(disk), settings(std::move(host)), mode(mode), verbose(disk, settings, mode) {}
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  DiskInterface& disk;
  const HostSettings settings;
  const OpenMode mode;
  VerboseStore verbose;
  // The run's board lock, for a command that holds it shared and needs it
  // exclusive for a while (toss removing replaced records); none in a
  // session a test makes itself.
  BoardLock* lock = nullptr;
};

// One run apart from its board: where it speaks, its clock, the words of
// the command line and the options read from them before the command
// starts.
struct RunContext {
  Console& console;
  Clock& clock;
  Diagnostics& diagnostics;
  // -n: the run changes no file, not even one it writes for the user.
  bool dry_run = false;
  // The words of the command line; args[0] is the command.
  std::vector<std::string> args;
  RunOptions options;
};

// What a command works with: the board, and the run, which no command
// changes.
struct Session {
  Session(Platform platform, HostSettings host, std::vector<std::string> arguments,
          RunOptions options = {}, OpenMode board_files = OpenMode::kReadWrite)
      : board(platform.disk, std::move(host), board_files),
        run(RunContext{platform.console, platform.clock, platform.diagnostics, platform.dry_run,
                       std::move(arguments), std::move(options)}) {}

  Board board;
  const RunContext run;

  void Show(const FileEntry& entry, DisplaySwitches switches) {
    ShowEntry(entry, switches, board.verbose, run.console);
  }
};

}  // namespace qfx

#endif
