#ifndef QFX_STORE_AREA_FILE_MOVE_H_
#define QFX_STORE_AREA_FILE_MOVE_H_

#include <string>

#include "platform/disk.h"
#include "store/host_settings.h"

namespace qfx {

// A file given another name in its area's directory, or moved to another
// area's, named by the catalogue's area names and the record names alone:
// where the areas lie is read from the catalogue when it is made.
struct AreaFileMove {
  std::string from_area;
  std::string from_name;
  std::string to_area;
  std::string to_name;
  friend bool operator==(const AreaFileMove&, const AreaFileMove&) = default;
};

// Why a move cannot be one a journal holds ("" when it can): an area name
// of more than 8 characters or with a control byte, or a file name that is
// no plain DOS name (a separator, "..", a wildcard or another character DOS
// forbids), or the same file on both sides.
std::string RefusedAreaFileMove(const AreaFileMove& move);

// Makes the move, or finds it made: the file is renamed when it is still
// in its first place, and both directories are synced. A move whose file
// is in neither place is taken as made. 0, or the DOS error of the rename.
int MakeAreaFileMove(DiskInterface& disk, const HostSettings& settings, const AreaFileMove& move);
// Puts a made move back: the file renamed to its first place when it is
// only in its second.
int UndoAreaFileMove(DiskInterface& disk, const HostSettings& settings, const AreaFileMove& move);

}  // namespace qfx

#endif
