#ifndef QFX_COMMANDS_QUARANTINE_H_
#define QFX_COMMANDS_QUARANTINE_H_

#include <optional>
#include <string>

#include "commands/session.h"

namespace qfx {

// A directory of the host that rejected uploads are moved into, each with
// a line saying why beside it, `<name>.reason`; made when missing. An
// upload moved is never lost on the way: it is durable there before its
// name goes from the area, so a power cut leaves it in one place or both.
class Quarantine {
 public:
  // `dir` as given: a relative one is taken from the board's directory.
  Quarantine(Session& session, const std::string& dir);

  // Moves the upload at `path` (in an area directory) in as `name`, or as
  // `name`.N when that is taken, with `reason` as its line; returns where
  // it went. nullopt, with `*why` set, when it could not be moved: then it
  // is where it was.
  std::optional<std::string> Move(const std::string& path, const std::string& name,
                                  const std::string& reason, std::string* why);

 private:
  bool Ready(std::string* why);

  Session& session_;
  std::string given_;
  std::string dir_;       // the host path, once found or made
  bool missing_ = false;  // it was not there before this run
};

}  // namespace qfx

#endif
