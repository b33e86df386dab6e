#include "commands/scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "commands/area.h"
#include "commands/area_pass.h"
#include "commands/extract.h"
#include "commands/import.h"
#include "commands/upload_policy.h"
#include "commands/usage_error.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "present/announcement.h"
#include "store/area_files.h"
#include "store/file_entry.h"
#include "store/text.h"

namespace qfx {

namespace {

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

// Which areas hold a record of a name: read once a run from every
// directory file of the catalogue, then told of each record scan adds.
class NameIndex {
 public:
  explicit NameIndex(Session& session) {
    ForEachCatalogueArea(session.board, [&](const Area& area) {
      names_.push_back(area.name);
      if (!session.board.disk.FindFile(area.dir_file_path)) return;
      // Built while scan holds an area's directory file: read unlocked, so
      // that a run never waits on two directory files (nor on its own).
      PassOverArea(session, area.dir_file_path, PassKind::kUnlocked,
                   [&](const FileEntry& entry, int32_t) {
                     read_.push_back({NameKey(entry.name), area.number});
                   });
    });
    std::sort(read_.begin(), read_.end());
  }

  // An area other than `area` holding `name`, by its name; nullptr for none.
  const std::string* OtherArea(const NameKey& name, int32_t area) const {
    auto first = std::lower_bound(read_.begin(), read_.end(), Holder{name, INT32_MIN});
    for (auto it = first; it != read_.end() && it->name == name; ++it) {
      if (it->area != area) return NameOf(it->area);
    }
    for (auto it = added_.lower_bound(Holder{name, INT32_MIN});
         it != added_.end() && it->name == name; ++it) {
      if (it->area != area) return NameOf(it->area);
    }
    return nullptr;
  }

  void Add(const NameKey& name, int32_t area, const std::string& area_name) {
    added_.insert({name, area});
    if (!NameOf(area)) {
      numbers_.push_back(area);
      extra_names_.push_back(area_name);
    }
  }

 private:
  struct Holder {
    NameKey name;
    int32_t area;
    friend bool operator<(const Holder& a, const Holder& b) {
      if (!(a.name == b.name)) return a.name < b.name;
      return a.area < b.area;
    }
  };

  const std::string* NameOf(int32_t area) const {
    if (area >= 0 && static_cast<size_t>(area) < names_.size()) return &names_[area];
    for (size_t i = 0; i < numbers_.size(); ++i) {
      if (numbers_[i] == area) return &extra_names_[i];
    }
    return nullptr;
  }

  std::vector<Holder> read_;
  std::set<Holder> added_;
  // By area number, as the catalogue was at the start; areas met later
  // (the catalogue grew) after them.
  std::vector<std::string> names_;
  std::vector<int32_t> numbers_;
  std::vector<std::string> extra_names_;
};

struct ScanSwitches {
  bool skip_dupes = false;
};

class Scanner {
 public:
  Scanner(Session& session, ScanSwitches switches)
      : session_(session),
        switches_(switches),
        policy_(AddArgumentPolicy(session.run.options)),
        announcement_(session.board.disk, session.board.verbose) {}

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
    if (!candidates.empty() && !index_) index_.emplace(session_);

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
      if (const std::string* other = index_->OtherArea(c.key, area.number)) {
        if (switches_.skip_dupes) {
          Skip(name, "a duplicate of the record in area " + *other);
          continue;
        }
        session_.run.diagnostics.Warning(name + ": added, a duplicate of the record in area " +
                                         *other);
      }
      ArchiveDescriptions found =
          ReadArchiveDescriptions(session_.board.disk, JoinDosPath(area_dir, name));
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
      index_->Add(c.key, area.number, area.name);
      ++count;
    }
    pass.Finish();
    return count;
  }

  Session& session_;
  ScanSwitches switches_;
  UploadPolicy policy_;
  Announcement announcement_;
  std::optional<NameIndex> index_;
};

// The long options after the command word; an unknown one ends the run
// before anything is touched.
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
