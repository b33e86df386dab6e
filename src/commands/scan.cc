#include "commands/scan.h"

#include <algorithm>
#include <vector>

#include "commands/area.h"
#include "commands/area_pass.h"
#include "commands/board_names.h"
#include "commands/extract.h"
#include "commands/import.h"
#include "commands/upload_gate.h"
#include "commands/upload_policy.h"
#include "commands/usage_error.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/progress.h"
#include "platform/run_error.h"
#include "present/announcement.h"
#include "store/area_files.h"
#include "store/file_entry.h"
#include "store/text.h"

namespace qfx {

namespace {

// The long options after the command word.
struct ScanSwitches {
  bool skip_dupes = false;  // --skip-dupes: the global option's check of names
};

class Scanner {
 public:
  Scanner(Session& session, ScanSwitches switches)
      : session_(session),
        policy_(AddArgumentPolicy(session.run.options)),
        announcement_(session.board.disk, session.board.verbose),
        gate_(session) {
    // Scan tells an archive by its content, whatever its name.
    policy_.recognition = Recognition::kByContent;
    if (switches.skip_dupes && policy_.checks.skip_dupes == DupeCheck::kNone) {
      policy_.checks.skip_dupes = DupeCheck::kNames;
    }
  }

  // The announcement, written only with /a.
  void StartAnnouncement() {
    if (policy_.announce) announcement_.StartAnnouncement();
  }
  void EndAnnouncement() {
    if (policy_.announce) announcement_.DiscardEmptyAnnouncement();
  }

  void ScanArea(const Area& area) {
    Console& out = session_.run.console;
    WriteAreaProgress(out, area);
    out.EndLine();
    if (!session_.board.disk.FindFile(area.dir_file_path)) {
      out.EndLine();
      out.Line("0 Files added by scan: no directory file");
      return;
    }
    if (policy_.announce) announcement_.OpenAnnouncementSection(area.title, kNewFilesTail);
    int32_t count = AddMissing(area);
    out.EndLine();
    out.Number(count);
    out.Line(" Files added by scan");
    if (policy_.announce) announcement_.CloseAnnouncementSection();
  }

 private:
  // A file of the directory with no record of its name, or one that cannot
  // have a record (and why).
  struct Candidate {
    NameKey key;
    DirectoryEntry file;
    const char* left_out = nullptr;
  };

  void Skip(const std::string& name, std::string_view why) {
    session_.run.diagnostics.Warning(name + ": not added, " + std::string(why));
  }

  // The files of the area's directory without a record in `held`, and
  // those that cannot have one, in the byte order of their upper-cased
  // names. Only these are kept: a directory may hold tens of thousands.
  std::vector<Candidate> Candidates(const Area& area, const std::vector<NameKey>& held) {
    std::vector<Candidate> candidates;
    {
      std::vector<DirectoryEntry> files;
      int error = session_.board.disk.ListDirectory(area.shown_path, &files);
      if (error == kPathNotFound) {
        session_.run.diagnostics.Warning("the directory " + area.shown_path + " of area " +
                                         area.name + " is not there");
      } else if (error != kDosOk) {
        Fail(error, "list", area.shown_path);
      }
      for (DirectoryEntry& file : files) {
        const char* left_out = UnusableNameReason(file.name);
        if (!left_out && IsBoardFileName(file.name)) left_out = "a file of the board itself";
        NameKey key(file.name);
        if (!left_out && std::binary_search(held.begin(), held.end(), key)) continue;
        candidates.push_back({key, std::move(file), left_out});
      }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      std::string upper_a = UpperCase(a.file.name);
      std::string upper_b = UpperCase(b.file.name);
      if (upper_a != upper_b) return upper_a < upper_b;
      return a.file.name < b.file.name;
    });
    return candidates;
  }

  int32_t AddMissing(const Area& area) {
    // Scan reads the directory, and the archives, in the shown path as add
    // reads its uploads.
    const std::string& area_dir = area.shown_path;
    AreaPass pass(session_, area.dir_file_path, policy_);
    std::vector<NameKey> held;
    pass.ForEach([&](const FileEntry& entry, int32_t) { held.push_back(NameKey(entry.name)); });
    std::sort(held.begin(), held.end());
    std::vector<Candidate> candidates = Candidates(area, held);
    held = {};

    UploadPolicy record_policy = policy_;
    record_policy.take_file_id = false;  // taken below, from the one read of the archive
    int32_t count = 0;
    const Candidate* previous = nullptr;
    Progress progress(session_.run.diagnostics, "scan " + area.name, std::ssize(candidates));
    for (const Candidate& c : candidates) {
      progress.Add();
      const std::string& name = c.file.name;
      if (c.left_out) {
        Skip(name, c.left_out);
        continue;
      }
      if (previous && previous->key == c.key) {
        Skip(name, "its name differs only in case from " + previous->file.name);
        continue;
      }
      previous = &c;
      std::string path = JoinDosPath(area_dir, name);
      if (policy_.checks.skip_dupes == DupeCheck::kNone) {
        if (const std::string* other = gate_.OtherArea(area, c.key.view())) {
          session_.run.diagnostics.Warning(name + ": added, a duplicate of the record in area " +
                                           *other);
        }
      }
      UploadVerdict verdict = gate_.Judge(policy_, area, std::string(c.key.view()), path);
      if (verdict.kind == UploadVerdict::kKeep) {
        Skip(name, verdict.why);
        continue;
      }
      if (verdict.kind == UploadVerdict::kQuarantined) {
        session_.run.diagnostics.Warning(name + ": not added, " + verdict.why);
        continue;
      }
      ArchiveDescriptions found = ReadArchiveDescriptions(session_.board.disk, path);
      UploadLine upload{std::string(c.key.view()), found.short_text};
      FileEntry entry = BuildEntry(session_, record_policy, upload, c.file.found, area_dir);
      if (policy_.take_file_id && found.file_id) {
        VerbosePlace place = session_.board.verbose.AppendVerboseText(*found.file_id);
        entry.verbose_offset = place.offset;
        entry.verbose_length = place.length;
      }
      if (!session_.run.options.quiet) session_.Show(entry, kEveryRecordWithFlags);
      if (policy_.announce) announcement_.AnnounceEntry(entry);
      pass.Write(pass.file().EntryCount(), entry);
      gate_.Recorded(area, c.key.view(), path);
      ++count;
    }
    pass.Finish();
    return count;
  }

  Session& session_;
  UploadPolicy policy_;
  Announcement announcement_;
  UploadGate gate_;
};

// The long options after the command word; an unknown one ends the run
// before anything is touched. --skip-dupes is also a global option.
ScanSwitches TakeScanSwitches(Session& session) {
  ScanSwitches switches;
  for (size_t i = 1; i < session.run.args.size(); ++i) {
    const std::string& word = session.run.args[i];
    if (word.rfind("--", 0) != 0) continue;
    if (word == "--skip-dupes") {
      switches.skip_dupes = true;
    } else {
      UnknownOption(session, word, {"--skip-dupes"});
    }
  }
  return switches;
}

}  // namespace

void ScanCommand(Session& session) {
  Scanner scanner(session, TakeScanSwitches(session));
  scanner.StartAnnouncement();
  bool area_named = ForEachAreaArgument(
      session, UnknownArea::kPassOver, [&](const Area& area) { scanner.ScanArea(area); },
      [](const std::string& word) { return word.rfind("--", 0) == 0; });
  if (!area_named) {
    ForEachCatalogueArea(session.board, [&](const Area& area) { scanner.ScanArea(area); });
  }
  scanner.EndAnnouncement();
}

}  // namespace qfx
