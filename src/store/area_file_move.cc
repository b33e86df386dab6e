/*
 * Checks file moves between areas, and makes or undoes them as renames on disk. Make and Undo turn
 * area and record names into paths with PlaceOf and pass them to Rename, which notes the
 * directories it changed. SyncDirectories works from those notes, so it belongs after the moves it
 * is to make durable. Work found already done counts as success, so a move can be repeated.
 */
#include "store/area_file_move.h"

#include "platform/dos_error.h"
#include "platform/dos_path.h"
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

}  // namespace

std::string RefusedAreaFileMove(const AreaFileMove& move) {
  if (!PlainAreaName(move.from_area) || !PlainAreaName(move.to_area))
    return "a file move between areas not named as the catalogue names them";
  for (const std::string* name : {&move.from_name, &move.to_name}) {
    if (name->empty() || RefusedNameReason(*name) != nullptr ||
        UnusableNameReason(*name) != nullptr)
      return "a file move of a name that is no plain DOS name";
  }
  // Compared in upper case, so a rename that changes only the case of letters is refused as well.
  if (UpperCase(move.from_area) == UpperCase(move.to_area) &&
      UpperCase(move.from_name) == UpperCase(move.to_name))
    return "a file move that moves nothing";
  return "";
}

std::optional<std::string> AreaFileMover::PlaceOf(const std::string& area,
                                                  const std::string& name) {
  auto it = area_paths_.find(area);
  if (it == area_paths_.end()) {
    std::string shown;
    AreaRecord record;
    // Stays empty when the catalogue has no such area, and is stored that way too, so a missing
    // area is not looked up again.
    std::optional<std::string> path;
    if (FindArea(disk_, settings_, area, &shown, &record, OpenMode::kRead) >= 0) path = record.path;
    it = area_paths_.emplace(area, path).first;
  }
  if (!it->second) return std::nullopt;
  return JoinDosPath(*it->second, name);
}

// False also when either file cannot be opened or has no identity; Rename then tries a plain
// rename instead of removing a name.
bool AreaFileMover::SameFile(const std::string& a, const std::string& b) {
  std::unique_ptr<File> first;
  std::unique_ptr<File> second;
  if (disk_.Open(a, OpenMode::kRead, &first) != kDosOk) return false;
  if (disk_.Open(b, OpenMode::kRead, &second) != kDosOk) return false;
  std::optional<FileIdentity> one = first->Identity();
  std::optional<FileIdentity> other = second->Identity();
  first->Close();
  second->Close();
  return one && other && *one == *other;
}

int AreaFileMover::Rename(const std::string& from, const std::string& to) {
  // A move already made ends here and notes no directory for SyncDirectories.
  if (disk_.KindOf(from) == EntryKind::kNone) return kDosOk;
  // A rename whose new name was made durable and whose old one was not,
  // when the power failed: the file has both names, and a rename of one
  // to the other would leave both.
  int error = disk_.KindOf(to) != EntryKind::kNone && SameFile(from, to) ? disk_.Remove(from)
                                                                         : disk_.Rename(from, to);
  if (error != kDosOk) return error;
  auto dir_of = [](const std::string& path) {
    // Keeps the separator: "C:\A\B.ZIP" gives "C:\A\". Without a separator, npos + 1 wraps to 0
    // and the result is empty.
    return path.substr(0, path.find_last_of("\\/:") + 1);
  };
  // One path for each directory is enough, so emplace keeps the first and ignores later ones.
  gained_.emplace(dir_of(to), to);
  lost_.emplace(dir_of(from), from);
  return kDosOk;
}

int AreaFileMover::Make(const AreaFileMove& move) {
  std::optional<std::string> from = PlaceOf(move.from_area, move.from_name);
  std::optional<std::string> to = PlaceOf(move.to_area, move.to_name);
  if (!from || !to) return kDosOk;
  return Rename(*from, *to);
}

int AreaFileMover::Undo(const AreaFileMove& move) {
  std::optional<std::string> from = PlaceOf(move.from_area, move.from_name);
  std::optional<std::string> to = PlaceOf(move.to_area, move.to_name);
  // A file in the first place is left alone, whether the move was never made or another file has
  // taken the name.
  if (!from || !to || disk_.KindOf(*from) != EntryKind::kNone) return kDosOk;
  return Rename(*to, *from);
}

int AreaFileMover::SyncDirectories() {
  // The new names first: a power cut between leaves a file with both
  // names, never with none.
  for (auto* dirs : {&gained_, &lost_}) {
    for (const auto& [dir, path] : *dirs) {
      // A directory that also gained a file was synced in the first pass.
      if (dirs == &lost_ && gained_.count(dir) > 0) continue;
      int error = disk_.SyncDirectory(path);
      // The notes are kept on failure, so another call goes through them again.
      if (error != kDosOk) return error;
    }
  }
  gained_.clear();
  lost_.clear();
  return kDosOk;
}

}  // namespace qfx
