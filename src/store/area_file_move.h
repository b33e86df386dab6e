#ifndef QFX_STORE_AREA_FILE_MOVE_H_
#define QFX_STORE_AREA_FILE_MOVE_H_

#include <map>
#include <optional>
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

// Makes moves, each area looked up in the catalogue once.
class AreaFileMover {
 public:
  AreaFileMover(DiskInterface& disk, const HostSettings& settings)
      : disk_(disk), settings_(settings) {}

  // Makes the move, or finds it made: the file is renamed when it is still
  // in its first place; a move whose file is in neither place, or whose
  // area the catalogue no longer has, is taken as made. 0, or the DOS
  // error of the rename.
  int Make(const AreaFileMove& move);
  // Puts a made move back: the file renamed to its first place when it is
  // only in its second.
  int Undo(const AreaFileMove& move);
  // Makes durable the entries of every directory a rename changed.
  int SyncDirectories();

 private:
  std::optional<std::string> PlaceOf(const std::string& area, const std::string& name);
  int Rename(const std::string& from, const std::string& to);
  bool SameFile(const std::string& a, const std::string& b);

  DiskInterface& disk_;
  const HostSettings& settings_;
  std::map<std::string, std::optional<std::string>> area_paths_;
  // Directories a rename changed, by path, each with a name in it: those
  // it put a file in, and those it took one from.
  std::map<std::string, std::string> gained_;
  std::map<std::string, std::string> lost_;
};

}  // namespace qfx

#endif
