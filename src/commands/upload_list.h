#ifndef QFX_COMMANDS_UPLOAD_LIST_H_
#define QFX_COMMANDS_UPLOAD_LIST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/session.h"
#include "platform/checked_file.h"
#include "store/dos_text.h"

namespace qfx {

// An area's FILES.BBS while add imports it. The board appends upload lines
// to it at any time, so the import keeps its own handle from the first read
// to the end: lines that arrive while it runs, even as the list is removed,
// are never lost but left for the next run.
class UploadList {
 public:
  UploadList(Session& session, std::string path);
  UploadList(const UploadList&) = delete;
  UploadList& operator=(const UploadList&) = delete;

  const std::string& path() const { return path_; }
  int64_t Size() { return file_.Size(); }

  // The next line (a lone line feed ends one too, as the list may be
  // edited on Linux) and its number from 1; false at the end.
  bool ReadLine(std::string* line, int32_t* number);

  // A line read that did not become a record: it stays in the list.
  void Keep(const std::string& line) { kept_.push_back(line); }
  size_t kept_count() const { return kept_.size(); }

  // Once the records of the lines imported are synced: removes the list
  // when every line became a record and none came in meanwhile, else puts
  // in its place, in one step, the lines kept (in order, CR LF ended) and
  // those that came in. Either way the change is synced.
  void Settle();

 private:
  // The bytes appended since `*from`, which moves past them.
  std::string ReadSince(int64_t* from);
  void Remove();
  void Rewrite(std::string arrived);
  // Appends what came in after the list was removed or replaced, through a
  // handle opened before that, to the list now at the path.
  void RescueLateLines();

  Session& session_;
  std::string path_;
  CheckedFile file_;
  int64_t read_end_ = 0;  // the bytes of the list the import has read
  std::unique_ptr<DosTextReader> lines_;
  int32_t line_number_ = 0;
  std::vector<std::string> kept_;
};

}  // namespace qfx

#endif
