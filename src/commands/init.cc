/*
 * Gives each area named on the command line an empty directory file and, where it is missing, its
 * file directory. InitCommand looks up each word and hands the areas it finds to one Initializer,
 * which sees to the file directory first and the directory file second. A refusal or an unknown
 * name is remembered while the remaining areas are still handled, and becomes exit status 1 at the
 * end. A new directory file is synced and closed, and its directory synced, before the line
 * announcing it is printed.
 */
#include "commands/init.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "commands/area.h"
#include "commands/command_words.h"
#include "commands/usage_error.h"
#include "platform/ascii.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "store/area_files.h"
#include "store/dir_file.h"

namespace qfx {

namespace {

// The file whose permissions and owner the new directory file of `area`
// takes: the first other directory file of dir_path by name, else the
// catalogue.
std::unique_ptr<File> OpenModeModel(Session& session, const std::string& area) {
  const std::string& dir_path = session.board.settings.dir_path;
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> names;
  std::string own = UpperCaseAscii(area + ".DIR");
  if (session.board.disk.ListDirectory(dir_path, &entries) == kDosOk) {
    for (const DirectoryEntry& entry : entries) {
      std::string upper = UpperCaseAscii(entry.name);
      // The size test passes over a bare ".DIR". The area's own file has to be left out because
      // MakeDirFile has already created it by now, and it could otherwise be picked as its own
      // model.
      if (upper.size() > 4 && upper.substr(upper.size() - 4) == ".DIR" && upper != own)
        names.push_back(entry.name);
    }
  }
  // Sorting keeps the choice from depending on the order in which the disk lists its entries.
  std::sort(names.begin(), names.end());
  names.push_back("");  // the catalogue
  for (const std::string& name : names) {
    std::string path = JoinDosPath(name.empty() ? session.board.settings.data_path : dir_path,
                                   name.empty() ? "FBASES.DAT" : name);
    std::unique_ptr<File> file;
    // A candidate that does not open is passed over for the next; the empty name, added last,
    // makes FBASES.DAT the final one tried.
    if (session.board.disk.Open(path, OpenMode::kRead, &file) == kDosOk) return file;
  }
  // With no model, MakeDirFile leaves the new file with the mode and owner it was created with.
  return nullptr;
}

class Initializer {
 public:
  explicit Initializer(Session& session) : session_(session) {}

  void Prepare(const Area& area) {
    // Checked before either step below, so a refused name gets nothing made on disk.
    if (const char* why = RefusedNameReason(area.name)) {
      return Refuse(area, "the catalogue's name cannot name a directory file: " + std::string(why));
    }
    MakeFileDirectory(area);
    MakeDirFile(area);
  }

  bool refused() const { return refused_; }

 private:
  void Say(const Area& area, std::string_view text) {
    session_.run.console.Write(area.name);
    session_.run.console.Write(": ");
    session_.run.console.Line(text);
  }

  void Refuse(const Area& area, const std::string& why) {
    session_.run.diagnostics.Warning(area.name + ": " + why);
    refused_ = true;
  }

  void MakeFileDirectory(const Area& area) {
    const std::string& path = area.shown_path;
    if (path.empty()) return;  // the board's own directory
    EntryKind kind = session_.board.disk.KindOf(path);
    if (kind == EntryKind::kDirectory) return;
    if (kind != EntryKind::kNone)
      return Refuse(area, "the file directory " + path + " is no directory; nothing made there");
    bool made = false;
    int error = session_.board.disk.MakeDirectory(path, &made);
    if (error != kDosOk) Fail(error, "create", path);
    if (made) Say(area, "made the file directory " + path);
  }

  void MakeDirFile(const Area& area) {
    const std::string& path = area.dir_file_path;
    if (session_.board.disk.FindFile(path)) {
      Say(area, "the directory file " + path + " is there already; left alone");
      return;
    }
    if (session_.board.disk.KindOf(path) != EntryKind::kNone)
      return Refuse(area, path +
                              " is no file (a link that leads nowhere, a directory or "
                              "another kind); no directory file made");
    std::unique_ptr<File> file;
    // kCreateNew reports kFileExists instead of opening a file that appeared after the checks
    // above, so a directory file made meanwhile keeps its records.
    int error = session_.board.disk.Open(path, OpenMode::kCreateNew, &file);
    if (error == kFileExists) {
      // Made by another run since it was looked for.
      Say(area, "the directory file " + path + " is there already; left alone");
      return;
    }
    if (error != kDosOk) Fail(error, "create", path);
    if (std::unique_ptr<File> model = OpenModeModel(session_, area.name)) {
      file->TakeModeAndOwnerOf(*model);
      model->Close();
    }
    if ((error = file->Sync()) != kDosOk) Fail(error, "sync", path);
    if ((error = file->Close()) != kDosOk) Fail(error, "close", path);
    // The new name is held by the directory, so syncing the file alone would not be enough to keep
    // it through a power cut.
    if ((error = session_.board.disk.SyncDirectory(path)) != kDosOk) Fail(error, "sync", path);
    Say(area, "created the directory file " + path);
  }

  Session& session_;
  bool refused_ = false;
};

}  // namespace

void InitCommand(Session& session) {
  CommandWords words = ReadCommandWords(session, {});
  if (words.operands.empty()) UsageError(session, "name an AREA");
  Initializer init(session);
  bool all_found = true;
  for (const std::string& word : words.operands) {
    std::optional<Area> area = FindNamedArea(session, word, UnknownArea::kPassOver);
    if (!area) {
      all_found = false;
      continue;
    }
    init.Prepare(*area);
  }
  if (!all_found || init.refused()) throw RunExit(1);
}

}  // namespace qfx
