#ifndef QFX_COMMANDS_SESSION_H_
#define QFX_COMMANDS_SESSION_H_

#include <cstdint>
#include <string>
#include <vector>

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
};

// Add, refresh and flag show every record they touch, with its flags.
constexpr DisplaySwitches kEveryRecordWithFlags{true, true};

// What the platform gives a run.
struct Platform {
  DiskInterface& disk;
  Console& console;
  Clock& clock;
  Diagnostics& diagnostics;
};

// What every command of one run works with: the platform, the board's
// settings, the command line and its options, and the two files all areas
// share. It holds nothing of any one area.
struct Session {
  Session(Platform platform, HostSettings host, std::vector<std::string> arguments)
      : disk(platform.disk),
        console(platform.console),
        clock(platform.clock),
        diagnostics(platform.diagnostics),
        settings(std::move(host)),
        args(std::move(arguments)),
        verbose(disk, settings),
        announcement(disk, verbose) {}

  DiskInterface& disk;
  Console& console;
  Clock& clock;
  Diagnostics& diagnostics;
  HostSettings settings;
  // The words of the command line; args[0] is the command.
  std::vector<std::string> args;
  RunOptions options;
  VerboseStore verbose;
  Announcement announcement;

  void Show(const FileEntry& entry, DisplaySwitches switches) {
    ShowEntry(entry, switches, verbose, console);
  }
};

}  // namespace qfx

#endif
