#ifndef QFX_COMMANDS_AREA_PASS_H_
#define QFX_COMMANDS_AREA_PASS_H_

#include <cstdint>
#include <string>

#include "commands/session.h"
#include "store/dir_file.h"

namespace qfx {

// One pass over an area's directory file: opened here, and at Finish closed
// with the verbose reading ended, so that no handle outlives the pass. A
// pass left without Finish (the run is failing) lets both go unchecked.
class AreaPass {
 public:
  AreaPass(Session& session, const std::string& dir_file_path)
      : session_(session), file_(session.disk, dir_file_path, session.board_mode) {}
  ~AreaPass() {
    if (!finished_) session_.verbose.ReleaseReading();
  }
  AreaPass(const AreaPass&) = delete;
  AreaPass& operator=(const AreaPass&) = delete;

  DirFile& file() { return file_; }

  // Visits every record in order, as ForEachEntry does; returns how many.
  template <typename Visit>
  int32_t ForEach(Visit&& visit) {
    return ForEachEntry(file_, visit);
  }

  // Closes the directory file, then ends the verbose reading.
  void Finish() {
    finished_ = true;
    file_.Close();
    session_.verbose.EndReading();
  }

 private:
  Session& session_;
  DirFile file_;
  bool finished_ = false;
};

// A whole pass: every record visited, then the pass finished. Returns the
// number of records.
template <typename Visit>
int32_t PassOverArea(Session& session, const std::string& dir_file_path, Visit&& visit) {
  AreaPass pass(session, dir_file_path);
  int32_t count = pass.ForEach(visit);
  pass.Finish();
  return count;
}

}  // namespace qfx

#endif
