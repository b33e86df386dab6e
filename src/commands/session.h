#ifndef QFX_COMMANDS_SESSION_H_
#define QFX_COMMANDS_SESSION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "commands/upload_checks.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/disk.h"
#include "present/announcement.h"
#include "present/entry_display.h"
#include "store/host_settings.h"
#include "store/verbose_store.h"

namespace qfx {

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

// What every command of one run works with: the platform, the board's
// settings, the command line and its options, and the two files all areas
// share. It holds nothing of any one area. `board_files` is how the
// catalogue, the directory files and VERBOSE.DAT open: for reading and
// writing as the board's tools do, or kRead for a command that only reads.
struct Session {
  Session(Platform platform, HostSettings host, std::vector<std::string> arguments,
          OpenMode board_files = OpenMode::kReadWrite)
      : disk(platform.disk),
        console(platform.console),
        clock(platform.clock),
        diagnostics(platform.diagnostics),
        dry_run(platform.dry_run),
        settings(std::move(host)),
        args(std::move(arguments)),
        board_mode(board_files),
        verbose(disk, settings, board_files),
        announcement(disk, verbose) {}

  DiskInterface& disk;
  Console& console;
  Clock& clock;
  Diagnostics& diagnostics;
  bool dry_run;
  HostSettings settings;
  // The words of the command line; args[0] is the command.
  std::vector<std::string> args;
  OpenMode board_mode;
  RunOptions options;
  VerboseStore verbose;
  Announcement announcement;

  void Show(const FileEntry& entry, DisplaySwitches switches) {
    ShowEntry(entry, switches, verbose, console);
  }
};

}  // namespace qfx

#endif
