#ifndef QFX_COMMANDS_BOARD_NAMES_H_
#define QFX_COMMANDS_BOARD_NAMES_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/session.h"
#include "store/file_entry.h"
#include "store/name_index.h"
#include "store/text.h"

namespace qfx {

// A record name, upper-cased, in a fixed small form: a board's directory
// files hold tens of thousands of them. Padded with zero bytes, which no
// name holds.
struct NameKey {
  std::array<char, FileEntry::kNameRoom> bytes{};

  explicit NameKey(std::string_view name) {
    std::string upper = UpperCase(Cut(name, FileEntry::kNameRoom));
    std::memcpy(bytes.data(), upper.data(), upper.size());
  }
  std::string_view view() const { return {bytes.data(), strnlen(bytes.data(), bytes.size())}; }
  friend bool operator<(const NameKey& a, const NameKey& b) { return a.bytes < b.bytes; }
  friend bool operator==(const NameKey& a, const NameKey& b) { return a.bytes == b.bytes; }
};

// Which areas hold a record of a name: each area's directory file read
// once a run, when a question first needs it (the area an upload goes to
// is never asked about, so it is not read for that), then told of each
// record the run adds, so that an upload already on the board in another
// area is seen.
class BoardNames {
 public:
  // The catalogue as it is now. Directory files are read while the run may
  // hold an area's: each read unlocked, so that a run never waits on two of
  // them (nor on its own).
  explicit BoardNames(Session& session);

  // An area other than `area` holding `name`, by its name; nullptr for none.
  const std::string* OtherArea(const NameKey& name, int32_t area);

  // Whether `area` holds a record of `name`.
  bool Holds(const NameKey& name, int32_t area);

  void Add(const NameKey& name, int32_t area, const std::string& area_name);

 private:
  struct Holder {
    NameKey name;
    int32_t area;
    friend bool operator<(const Holder& a, const Holder& b) {
      if (!(a.name == b.name)) return a.name < b.name;
      return a.area < b.area;
    }
  };
  struct Catalogued {
    int32_t number = -1;
    std::string dir_file_path;
    bool read = false;
    NameIndex names;  // of its records, once read
  };

  // Reads every area not read yet but `except` (-1: none).
  void ReadAllBut(int32_t except);
  void ReadArea(Catalogued& area);
  const std::string* NameOf(int32_t area) const;

  Session& session_;
  std::vector<Catalogued> areas_;
  std::set<Holder> added_;
  // By area number, as the catalogue was at the start; areas met later
  // (the catalogue grew) after them.
  std::vector<std::string> names_;
  std::vector<int32_t> numbers_;
  std::vector<std::string> extra_names_;
};

}  // namespace qfx

#endif
