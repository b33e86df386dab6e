#ifndef QFX_STORE_AREA_H_
#define QFX_STORE_AREA_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "store/area_catalogue.h"
#include "store/host_settings.h"

namespace qfx {

// A file area of the catalogue as one command run found it. The paths are
// kept apart because the commands read different ones.
struct Area {
  // Record `number` (from 0) of the catalogue, found for `typed_name`: the
  // argument or line exactly as given, or the stored name itself.
  Area(const AreaRecord& record, int32_t number, const HostSettings& settings,
       std::string_view typed_name);

  int32_t number;             // its record in the catalogue, from 0
  std::string typed_name;     // the argument or line exactly as given
  std::string name;           // at most 8 characters: the catalogue key
  std::string title;          // at most 40 characters
  std::string full_path;      // the catalogue path as stored, uncut
  std::string shown_path;     // the path cut to 50 characters, as printed
  std::string dir_file_path;  // the directory file of `name`
};

}  // namespace qfx

#endif
