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
#include "store/area_catalogue.h"
#include "store/host_settings.h"
#include "store/verbose_store.h"

namespace qfx {

// The switches and overrides of one run, set by the option scan.
struct RunOptions {
  int32_t user_number_override = -1;  // -1: none
  std::string user_name_override;     // empty: none
  bool mark_unvalidated = false;      // /U
  bool mark_free = false;             // /F
  bool announce = false;              // /a, or an add configuration line's A
  bool unvalidated_only = false;      // /v
  bool quiet = false;                 // /q
  bool mark_hatched = false;          // /H
  bool use_file_id = true;            // cleared by /d
  bool show_unvalidated = false;      // /u
  bool show_flags = false;            // /f
  int16_t points_override = -1;       // -1: none
};

// Values an add configuration line sets for its area.
struct LineSettings {
  bool free = false;
  bool unvalidated = false;
  int32_t user_number = 0;
  std::string user_name;
};

// What the platform gives a run.
struct Platform {
  DiskInterface& disk;
  Console& console;
  Clock& clock;
  Diagnostics& diagnostics;
};

// Everything one run works with: the platform, the host settings, the
// options and the state of the area under way.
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
  LineSettings line;
  VerboseStore verbose;
  Announcement announcement;

  // The area under way.
  std::string area_name;
  std::string area_path;
  AreaRecord area;

  DisplaySwitches display() const { return {options.show_unvalidated, options.show_flags}; }
  void Show(const FileEntry& entry) { ShowEntry(entry, display(), verbose, console); }
  // Sets area_name from an argument or line and looks it up.
  int32_t LookUpArea(std::string_view name);
  // The progress text of the area under way: its name, its path and " - ",
  // with no line end.
  void WriteAreaProgress();
};

}  // namespace qfx

#endif
