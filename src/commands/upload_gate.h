#ifndef QFX_COMMANDS_UPLOAD_GATE_H_
#define QFX_COMMANDS_UPLOAD_GATE_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/area.h"
#include "commands/board_names.h"
#include "commands/quarantine.h"
#include "commands/session.h"
#include "commands/upload_policy.h"
#include "store/hash_cache.h"

namespace qfx {

// What becomes of an upload the checks have seen.
struct UploadVerdict {
  enum Kind {
    kAccept,       // it becomes a record
    kKeep,         // it stays where it is, its line kept, for a later run
    kQuarantined,  // it was moved out of the area; nothing is kept of it
  };
  Kind kind = kAccept;
  std::string why;  // for the warning: the reason, or where it went and why
  // Kept because the checks refused it (another area holds it, it failed a
  // test); else, when kept, they could not tell, and a later run may.
  bool refused = false;
};

// The checks of an upload policy, one gate for a whole run of add or scan,
// so an upload is judged alike by both: a name another area holds, then
// the archive's own test, then the check command. A rejected upload goes
// to the quarantine when there is one, else it is kept.
class UploadGate {
 public:
  explicit UploadGate(Session& session) : session_(session) {}

  // The upload `name` (the record's name) lying at `path` in `area`, by
  // the policy's checks; its archive is told as the policy tells one.
  UploadVerdict Judge(const UploadPolicy& policy, const Area& area, const std::string& name,
                      const std::string& path);

  // A record made of the upload at `path`: a later upload of its name in
  // another area, or of its content anywhere, is then a duplicate.
  void Recorded(const Area& area, std::string_view name, const std::string& path);

  // The name of an area other than `area` that holds a record of `name`;
  // nullptr for none.
  const std::string* OtherArea(const Area& area, std::string_view name);

 private:
  // A rejected upload: moved to the quarantine when there is one, else
  // kept.
  UploadVerdict Reject(const UploadPolicy& policy, const Area& area, const std::string& name,
                       const std::string& path, const std::string& why);

  // A file of the board that has a record, by its size.
  struct HeldFile {
    std::string area;
    std::string name;
    std::string path;
  };
  // The held file of the same content as the upload at `path`, else
  // nullptr.
  const HeldFile* SameContent(const std::string& path);
  // Lists every area's directory for the files that have records.
  void GatherHeldFiles();

  Session& session_;
  std::optional<BoardNames> names_;
  std::optional<Quarantine> quarantine_;
  std::optional<std::map<int32_t, std::vector<HeldFile>>> held_;
  std::optional<HashCache> hashes_;
};

}  // namespace qfx

#endif
