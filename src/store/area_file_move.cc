#include "store/area_file_move.h"

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "store/area_catalogue.h"
#include "store/area_files.h"
#include "store/text.h"

namespace qfx {

namespace {

bool PlainAreaName(const std::string& name) {
  if (name.empty() || name.size() > AreaRecord::kNameRoom) return false;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// The file's place, from the area's catalogue path; nullopt when the
// catalogue no longer has the area.
std::optional<std::string> PlaceOf(DiskInterface& disk, const HostSettings& settings,
                                   const std::string& area, const std::string& name) {
  std::string shown;
  AreaRecord record;
  if (FindArea(disk, settings, area, &shown, &record, OpenMode::kRead) < 0) return std::nullopt;
  return JoinDosPath(record.path, name);
}

bool There(DiskInterface& disk, const std::string& path) {
  return disk.KindOf(path) != EntryKind::kNone;
}

// Renames `from` to `to` unless it is there no more, and syncs both
// directories.
int Rename(DiskInterface& disk, const std::string& from, const std::string& to) {
  if (!There(disk, from)) return kDosOk;
  int error = disk.Rename(from, to);
  if (error != kDosOk) return error;
  error = disk.SyncDirectory(to);
  if (error == kDosOk) error = disk.SyncDirectory(from);
  return error;
}

}  // namespace

std::string RefusedAreaFileMove(const AreaFileMove& move) {
  if (!PlainAreaName(move.from_area) || !PlainAreaName(move.to_area))
    return "a file move between areas not named as the catalogue names them";
  for (const std::string* name : {&move.from_name, &move.to_name}) {
    if (name->empty() || RefusedNameReason(*name) != nullptr ||
        UnusableNameReason(*name) != nullptr)
      return "a file move of a name that is no plain DOS name";
  }
  if (UpperCase(move.from_area) == UpperCase(move.to_area) &&
      UpperCase(move.from_name) == UpperCase(move.to_name))
    return "a file move that moves nothing";
  return "";
}

int MakeAreaFileMove(DiskInterface& disk, const HostSettings& settings, const AreaFileMove& move) {
  std::optional<std::string> from = PlaceOf(disk, settings, move.from_area, move.from_name);
  std::optional<std::string> to = PlaceOf(disk, settings, move.to_area, move.to_name);
  if (!from || !to) return kDosOk;  // an area gone from the catalogue: nothing to move
  return Rename(disk, *from, *to);
}

int UndoAreaFileMove(DiskInterface& disk, const HostSettings& settings, const AreaFileMove& move) {
  std::optional<std::string> from = PlaceOf(disk, settings, move.from_area, move.from_name);
  std::optional<std::string> to = PlaceOf(disk, settings, move.to_area, move.to_name);
  if (!from || !to || There(disk, *from)) return kDosOk;
  return Rename(disk, *to, *from);
}

}  // namespace qfx
