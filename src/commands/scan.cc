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
#include "platform/run_error.h"
#include "store/area_files.h"
#include "store/file_entry.h"
#include "store/text.h"

namespace qfx {

namespace {

class Scanner {
 public:
  explicit Scanner(Session& session)
      : session_(session), policy_(AddArgumentPolicy(session.options)), gate_(session) {
    // Scan tells an archive by its content, whatever its name.
    policy_.recognition = Recognition::kByContent;
  }

  bool announce() const { return policy_.announce; }

  void ScanArea(const Area& area) {
    Console& out = session_.console;
    WriteAreaProgress(out, area);
    out.EndLine();
    if (!session_.disk.FindFile(area.dir_file_path)) {
      out.EndLine();
      out.Line("0 Files added by scan: no directory file");
      return;
    }
    if (policy_.announce) session_.announcement.OpenAnnouncementSection(area.title, kNewFilesTail);
    int32_t count = AddMissing(area);
    out.EndLine();
    out.Number(count);
    out.Line(" Files added by scan");
    if (policy_.announce) session_.announcement.CloseAnnouncementSection();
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
    session_.diagnostics.Warning(name + ": not added, " + std::string(why));
  }

  // The files of the area's directory without a record in `held`, and
  // those that cannot have one, in the byte order of their upper-cased
  // names. Only these are kept: a directory may hold tens of thousands.
  std::vector<Candidate> Candidates(const Area& area, const std::vector<NameKey>& held) {
    std::vector<Candidate> candidates;
    {
      std::vector<DirectoryEntry> files;
      int error = session_.disk.ListDirectory(area.shown_path, &files);
      if (error == kPathNotFound) {
        session_.diagnostics.Warning("the directory " + area.shown_path + " of area " + area.name +
                                     " is not there");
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
    AreaPass pass(session_, area.dir_file_path, PassKind::kWriting);
    std::vector<NameKey> held;
    pass.ForEach([&](const FileEntry& entry, int32_t) { held.push_back(NameKey(entry.name)); });
    std::sort(held.begin(), held.end());
    std::vector<Candidate> candidates = Candidates(area, held);
    held = {};

    UploadPolicy record_policy = policy_;
    record_policy.take_file_id = false;  // taken below, from the one read of the archive
    int32_t count = 0;
    const Candidate* previous = nullptr;
    for (const Candidate& c : candidates) {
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
          session_.diagnostics.Warning(name + ": added, a duplicate of the record in area " +
                                       *other);
        }
      }
      UploadVerdict verdict = gate_.Judge(policy_, area, std::string(c.key.view()), path);
      if (verdict.kind == UploadVerdict::kKeep) {
        Skip(name, verdict.why);
        continue;
      }
      if (verdict.kind == UploadVerdict::kQuarantined) {
        session_.diagnostics.Warning(name + ": not added, " + verdict.why);
        continue;
      }
      ArchiveDescriptions found = ReadArchiveDescriptions(session_.disk, path);
      UploadLine upload{std::string(c.key.view()), found.short_text};
      FileEntry entry = BuildEntry(session_, record_policy, upload, c.file.found, area_dir);
      if (policy_.take_file_id && found.file_id) {
        VerbosePlace place = session_.verbose.AppendVerboseText(*found.file_id);
        entry.verbose_offset = place.offset;
        entry.verbose_length = place.length;
      }
      if (!session_.options.quiet) session_.Show(entry, kEveryRecordWithFlags);
      if (policy_.announce) session_.announcement.AnnounceEntry(entry);
      pass.file().WriteEntry(pass.file().EntryCount(), entry);
      gate_.Recorded(area, c.key.view(), path);
      ++count;
    }
    pass.Finish();
    return count;
  }

  Session& session_;
  UploadPolicy policy_;
  UploadGate gate_;
};

// The long options after the command word; an unknown one ends the run
// before anything is touched. --skip-dupes is also a global option.
void TakeScanSwitches(Session& session) {
  for (size_t i = 1; i < session.args.size(); ++i) {
    const std::string& word = session.args[i];
    if (word.rfind("--", 0) != 0) continue;
    if (word == "--skip-dupes") {
      DupeCheck& skip = session.options.upload_checks.skip_dupes;
      if (skip == DupeCheck::kNone) skip = DupeCheck::kNames;
    } else {
      UnknownOption(session, word, {"--skip-dupes"});
    }
  }
}

}  // namespace

void ScanCommand(Session& session) {
  TakeScanSwitches(session);
  Scanner scanner(session);
  if (scanner.announce()) session.announcement.StartAnnouncement();
  bool area_named = ForEachAreaArgument(
      session, UnknownArea::kPassOver, [&](const Area& area) { scanner.ScanArea(area); },
      [](const std::string& word) { return word.rfind("--", 0) == 0; });
  if (!area_named) {
    ForEachCatalogueArea(session, [&](const Area& area) { scanner.ScanArea(area); });
  }
  if (scanner.announce()) session.announcement.DiscardEmptyAnnouncement();
}

}  // namespace qfx
