#include "commands/board_names.h"

#include <algorithm>
#include <climits>

#include "commands/area.h"
#include "commands/area_pass.h"

namespace qfx {

BoardNames::BoardNames(Session& session) {
  ForEachCatalogueArea(session, [&](const Area& area) {
    names_.push_back(area.name);
    if (!session.disk.FindFile(area.dir_file_path)) return;
    PassOverArea(session, area.dir_file_path, PassKind::kGlance,
                 [&](const FileEntry& entry, int32_t) {
                   read_.push_back({NameKey(entry.name), area.number});
                 });
  });
  std::sort(read_.begin(), read_.end());
}

const std::string* BoardNames::OtherArea(const NameKey& name, int32_t area) const {
  auto first = std::lower_bound(read_.begin(), read_.end(), Holder{name, INT32_MIN});
  for (auto it = first; it != read_.end() && it->name == name; ++it) {
    if (it->area != area) return NameOf(it->area);
  }
  for (auto it = added_.lower_bound(Holder{name, INT32_MIN});
       it != added_.end() && it->name == name; ++it) {
    if (it->area != area) return NameOf(it->area);
  }
  return nullptr;
}

bool BoardNames::Holds(const NameKey& name, int32_t area) const {
  return std::binary_search(read_.begin(), read_.end(), Holder{name, area}) ||
         added_.count(Holder{name, area}) > 0;
}

void BoardNames::Add(const NameKey& name, int32_t area, const std::string& area_name) {
  added_.insert({name, area});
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
