/*
 * Removes the records a caller's predicate picks from one area's directory file, and their files
 * too if asked. RemoveRecords rewrites the directory file with the records that stay, and only
 * then goes through the removed names, calling DeleteFileOf where files are to go and printing a
 * line for each. A file that cannot be deleted is warned about and marked in the result, while its
 * record stays removed.
 */
#include "commands/record_removal.h"

#include "commands/area.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "store/area_files.h"
#include "store/dir_rewrite.h"

namespace qfx {

namespace {

// Deletes the file of a removed record; says what became of it.
std::string DeleteFileOf(Session& session, const Area& area, const std::string& name,
                         bool* failed) {
  DiskInterface& disk = session.board.disk;
  // A name a directory file holds is never trusted as a path.
  const char* refused = RefusedNameReason(name);
  if (refused == nullptr && IsBoardFileName(name)) refused = "a file of the board itself";
  if (refused != nullptr) {
    session.run.diagnostics.Warning(area.name + " " + name + ": file not deleted: " + refused);
    *failed = true;
    return "file kept";
  }
  std::string path = JoinDosPath(area.full_path, name);
  EntryKind kind = disk.KindOf(path);
  // A file already missing is no failure, so *failed is left as it is.
  if (kind == EntryKind::kNone) return "no file to delete";
  if (kind != EntryKind::kFile) {
    session.run.diagnostics.Warning(area.name + " " + name + ": " + path +
                                    " is no regular file; not deleted");
    *failed = true;
    return "file kept";
  }
  // A link there goes, never what it leads to.
  int error = disk.Remove(path);
  if (error == kDosOk) error = disk.SyncDirectory(path);
  if (error != kDosOk) {
    session.run.diagnostics.Warning(area.name + " " + name + ": " + path +
                                    " not deleted: " + std::string(DosErrorWords(error)));
    *failed = true;
    return "file kept";
  }
  return "file deleted";
}

}  // namespace

RemovalResult RemoveRecords(Session& session, const Area& area, std::string_view what,
                            bool delete_files, const std::function<bool(const EntryView&)>& take) {
  RemovalResult result;
  if (!session.board.disk.FindFile(area.dir_file_path)) {
    // Lets the caller tell a missing directory file from one in which no record matched.
    result.had_dir_file = false;
    return result;
  }
  {
    DirRewrite rewrite(session.board.disk, session.board.settings, area.dir_file_path,
                       session.run.dry_run ? LockKind::kShared : LockKind::kExclusive);
    // Numbers of the records that stay, in their old order: when 1 and 3 are taken out of records
    // 0 to 4, it holds 0, 2, 4.
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(rewrite.count()));
    for (int32_t n = 0; n < rewrite.count(); ++n) {
      EntryView entry = ViewFileEntry(rewrite.Record(n));
      if (take(entry)) {
        result.removed.emplace_back(entry.name);
      } else {
        order.push_back(n);
      }
    }
    rewrite.Rewrite(order);
  }
  // Runs after the block above has destroyed `rewrite`; should the rewrite throw, no file has been
  // deleted yet.
  for (const std::string& name : result.removed) {
    if (!delete_files) {
      WriteRecordLine(session.run.console, area, name, what);
      continue;
    }
    std::string file = DeleteFileOf(session, area, name, &result.delete_failed);
    WriteRecordLine(session.run.console, area, name, std::string(what) + ", " + file);
  }
  return result;
}

}  // namespace qfx
