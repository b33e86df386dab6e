#ifndef QFX_COMMANDS_BAD_FOLDER_H_
#define QFX_COMMANDS_BAD_FOLDER_H_

#include <optional>
#include <string>

#include "commands/session.h"

namespace qfx {

// Where toss puts the TICs it refuses and their files: BAD of QFX-TIC.CFG,
// made when first needed. Each keeps its name, with ".1", ".2", ... where
// another file holds it, and beside the TIC a line saying why,
// `<name>.reason`. Both are durable in BAD before their names go from the
// inbound, so a power cut leaves each in one place or in both; the next
// toss then puts the one still in the inbound over the same bytes in BAD,
// never beside them.
class BadFolder {
 public:
  // `dir` ends with a separator.
  BadFolder(Session& session, std::string dir) : session_(session), dir_(std::move(dir)) {}

  // Moves the TIC `tic_name` out of the directory `inbound` (ending with a
  // separator) and, unless `file_name` is empty, the file of that name too.
  // Returns the TIC's name in BAD.
  std::string Put(const std::string& inbound, const std::string& tic_name,
                  const std::string& file_name, const std::string& reason);

  // A TIC still in the inbound whose file a toss cut short had put in BAD
  // already: the name it chose for the TIC, beside the reason it wrote.
  struct Unfinished {
    std::string tic_target;
    std::string reason;
  };
  // Looks for a reason for `tic_name` with no TIC beside it (the reason
  // is written first) and a file `file_name` in BAD; nullopt when there is
  // none. The file's bytes need not be what the TIC says: BAD is where the
  // ones that are not go.
  std::optional<Unfinished> FindUnfinished(const std::string& tic_name,
                                           const std::string& file_name);
  // Moves the TIC in as that name, beside its reason.
  void FinishPut(const std::string& inbound, const std::string& tic_name,
                 const Unfinished& unfinished);

  const std::string& dir() const { return dir_; }

 private:
  void Ready();
  // The name in BAD for the file at `moving`: `name`, else the first of
  // `name`.N that holds nothing or the same bytes, with room for a reason
  // beside it where `with_reason`.
  std::string FreeName(const std::string& name, const std::string& moving, bool with_reason);
  bool SameBytes(const std::string& a, const std::string& b);
  void Move(const std::string& from, const std::string& to);
  // Moves one file in, then makes it durable there and gone from the inbound.
  void MoveDurably(const std::string& from, const std::string& to);

  Session& session_;
  std::string dir_;
  bool ready_ = false;
};

}  // namespace qfx

#endif
