/*
 * Answers which areas hold a record name from two sources: an index for each catalogued area,
 * filled from its directory file on first need, and the set of records the run has reported
 * through Add. Both questions first load the indexes they need, then look in the indexes, then in
 * the set.
 */
#include "commands/board_names.h"

#include <algorithm>
#include <climits>

#include "commands/area.h"
#include "commands/area_pass.h"

namespace qfx {

BoardNames::BoardNames(Session& session) : session_(session) {
  ForEachCatalogueArea(session.board, [&](const Area& area) {
    // The position in names_ serves as the area number in NameOf, so the order of the catalogue
    // must be kept.
    names_.push_back(area.name);
    Catalogued catalogued;
    catalogued.number = area.number;
    catalogued.dir_file_path = area.dir_file_path;
    areas_.push_back(std::move(catalogued));
  });
}

void BoardNames::ReadArea(Catalogued& area) {
  // Set before the file is looked for, so a missing directory file counts as an empty area and is
  // not tried again.
  area.read = true;
  if (!session_.board.disk.FindFile(area.dir_file_path)) return;
  AreaPass pass(session_, area.dir_file_path, PassKind::kUnlocked);
  // The names alone, from the records' bytes.
  ForEachRecord(pass.file(), [&](const uint8_t* record, int32_t) {
    // The first byte is the name's length; capping it keeps a damaged value, say 200, from reading
    // past the name field.
    size_t length = std::min<size_t>(record[0], FileEntry::kNameRoom);
    area.names.AppendUpperCased(
        std::string_view(reinterpret_cast<const char*>(record + 1), length));
  });
  pass.Finish();
}

void BoardNames::ReadAllBut(int32_t except) {
  for (Catalogued& area : areas_) {
    if (!area.read && area.number != except) ReadArea(area);
  }
}

// The pointer may lead into extra_names_, which Add can reallocate, so use it before the next Add.
const std::string* BoardNames::OtherArea(const NameKey& name, int32_t area) {
  ReadAllBut(area);
  for (const Catalogued& other : areas_) {
    if (other.number != area && other.names.Find(name.view()) >= 0) return NameOf(other.number);
  }
  // Holders sort by name, then area, so INT32_MIN starts at the name's first one. If areas 2 and 5
  // were added, asking for 2 skips it and gives 5.
  for (auto it = added_.lower_bound(Holder{name, INT32_MIN});
       it != added_.end() && it->name == name; ++it) {
    if (it->area != area) return NameOf(it->area);
  }
  return nullptr;
}

bool BoardNames::Holds(const NameKey& name, int32_t area) {
  ReadAllBut(-1);
  for (const Catalogued& held : areas_) {
    if (held.number == area && held.names.Find(name.view()) >= 0) return true;
  }
  return added_.count(Holder{name, area}) > 0;
}

void BoardNames::Add(const NameKey& name, int32_t area, const std::string& area_name) {
  added_.insert({name, area});
  // Only an area the catalogue lacked at the start needs its name kept, once, at the same position
  // in both vectors.
  if (!NameOf(area)) {
    numbers_.push_back(area);
    extra_names_.push_back(area_name);
  }
}

const std::string* BoardNames::NameOf(int32_t area) const {
  if (area >= 0 && static_cast<size_t>(area) < names_.size()) return &names_[area];
  for (size_t i = 0; i < numbers_.size(); ++i) {
    if (numbers_[i] == area) return &extra_names_[i];
  }
  return nullptr;
}

}  // namespace qfx
