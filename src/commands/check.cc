#include "commands/check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "commands/area.h"
#include "commands/area_pass.h"
#include "commands/usage_error.h"
#include "platform/ascii.h"
#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/progress.h"
#include "platform/run_error.h"
#include "platform/sha256.h"
#include "store/area_catalogue.h"
#include "store/area_files.h"
#include "store/dir_file.h"
#include "store/hash_cache.h"
#include "store/integrity.h"
#include "store/name_index.h"
#include "store/text.h"
#include "store/verbose_pack.h"
#include "store/verbose_store.h"

namespace qfx {

namespace {

struct CheckOptions {
  bool dupes = false;
  bool hash = false;
};

// A file of an area's directory that has a record.
struct PresentFile {
  std::string area;
  std::string name;  // as on disk
  std::string path;  // as formed
  int32_t size = 0;
};

// A record with a usable name, as the checks of its area go on.
struct CheckedRecord {
  int32_t record = 0;
  bool offline = false;
  bool matched = false;    // its file is there
  bool duplicate = false;  // an earlier record has the name
  uint8_t length = 0;
  char name[FileEntry::kNameRoom];  // as stored

  std::string_view Name() const { return std::string_view(name, length); }
};

// The records of an area, found by name ignoring case: the n-th added is
// number n of the index.
struct AreaRecords {
  std::vector<CheckedRecord> records;
  NameIndex index;

  // Adds record n, of a name of at most 12 characters.
  void Add(std::string_view name, int32_t n, bool offline) {
    CheckedRecord& record = records.emplace_back();
    record.record = n;
    record.offline = offline;
    record.length = static_cast<uint8_t>(name.size());
    std::memcpy(record.name, name.data(), name.size());
  }
  // Indexes the records in order, marking each whose name an earlier one
  // has, and telling `duplicate` of it and that first one.
  template <typename Duplicate>
  void IndexAll(Duplicate&& duplicate) {
    index.Reserve(static_cast<int32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
      size_t first = static_cast<size_t>(index.AppendUpperCased(records[i].Name()));
      if (first == i) continue;
      records[i].duplicate = true;
      duplicate(records[i], records[first]);
    }
  }
  // The record of that name (of at most 12 characters) added first, or
  // nullptr.
  CheckedRecord* Find(std::string_view name) {
    char upper[FileEntry::kNameRoom];
    for (size_t i = 0; i < name.size(); ++i) upper[i] = AsciiUpper(name[i]);
    int32_t n = index.Find(std::string_view(upper, name.size()));
    return n < 0 ? nullptr : &records[static_cast<size_t>(n)];
  }
};

// A problem of one record, told once the area's names are compared.
struct Finding {
  int32_t record;
  std::string item;
  std::string what;
};

class Checker {
 public:
  Checker(Session& session, CheckOptions options) : session_(session), options_(options) {}

  void Run(const std::vector<std::string>& words) {
    {
      CheckedFile store(session_.board.disk,
                        JoinDosPath(session_.board.settings.data_path, "VERBOSE.DAT"),
                        OpenMode::kRead);
      verbose_size_ = store.Size();
      store.Close();
    }
    if (words.empty()) {
      ForEachCatalogueArea(session_.board, [&](const Area& area) { CheckArea(area); });
    } else {
      for (const std::string& word : words) {
        if (std::optional<Area> area = LookUpArea(session_.board, word)) {
          CheckArea(*area);
        } else {
          Problem(UpperCase(Cut(word, AreaRecord::kNameRoom)),
                  "no such file area in the catalogue");
          WarnUnknownArea(session_, word);
        }
      }
    }
    if (options_.dupes) ReportDupes();
    if (options_.hash) ReportSameContent();
    ReportStore();

    Console& out = session_.run.console;
    if (problems_ == 0) {
      out.Write("No problems found in ");
    } else {
      out.Number(problems_);
      out.Write(problems_ == 1 ? " problem found in " : " problems found in ");
    }
    out.Number(areas_);
    out.Line(areas_ == 1 ? " area" : " areas");
    if (problems_ > 0) throw RunExit(1);
  }

 private:
  void Problem(std::string_view subject, std::string_view what) {
    Console& out = session_.run.console;
    out.Write(subject);
    out.Write(": ");
    out.Line(what);
    ++problems_;
  }
  void Problem(const Area& area, std::string_view item, std::string_view what) {
    std::string subject = area.name;
    subject += ": ";
    subject += item;
    Problem(subject, what);
  }

  // Whether the area's path names a drive without its variable.
  static std::optional<char> UnmappedDrive(const std::string& path) {
    if (path.size() < 2 || path[1] != ':' || !IsAsciiLetter(path[0])) return std::nullopt;
    char letter = AsciiUpper(path[0]);
    if (EnvironmentDriveMap()(letter)) return std::nullopt;
    return letter;
  }

  void CheckArea(const Area& area) {
    ++areas_;
    if (!session_.board.disk.FindFile(area.dir_file_path)) {
      AreaRecords none;
      std::vector<std::string> ignored;
      // Says whether the directory is missing too.
      ListArea(area, none, &ignored);
      Problem(area.name, "directory file " + area.dir_file_path + " is missing");
      return;
    }
    // Names equal but for case are one name; of its records the first counts.
    AreaRecords names;
    std::vector<Finding> findings;
    AreaPass pass(session_, area.dir_file_path, PassKind::kReading);
    names.records.reserve(static_cast<size_t>(pass.file().EntryCount()));
    refs_.Reserve(refs_.size() + static_cast<size_t>(pass.file().EntryCount()));
    covered_.insert(area.dir_file_path);
    FileEntry entry;
    ForEachRecord(pass.file(), [&](const uint8_t* bytes, int32_t n) {
      int32_t offset = RecordVerboseOffset(bytes);
      uint16_t length = RecordVerboseLength(bytes);
      if (HasStoredText(offset, length, verbose_size_)) refs_.Add(offset, length);
      std::string_view name = RecordName(bytes);
      const char* unusable = UnusableNameReason(name);
      // Only a record with a problem is decoded to name it.
      if (unusable || !RecordIsSound(bytes, verbose_size_)) {
        DecodeFileEntry(bytes, &entry);
        std::string item = unusable ? "record " + std::to_string(n) : entry.name;
        for (const std::string& what : RecordProblems(entry, verbose_size_))
          Problem(area, item, what);
        if (unusable) {
          Problem(area, item, std::string("the name is unusable: ") + unusable);
          return;
        }
      }
      names.Add(name, n, RecordFlags(bytes).Has(Flag::kOffline));
    });
    names.IndexAll([&](const CheckedRecord& again, const CheckedRecord& first) {
      findings.push_back({again.record, std::string(again.Name()),
                          "duplicate name, first in record " + std::to_string(first.record) +
                              " (this is record " + std::to_string(again.record) + ")"});
    });
    int64_t trailing = pass.file().TrailingBytes();
    pass.Finish();
    if (trailing > 0)
      Problem(area.name, "trailing partial record of " + std::to_string(trailing) + " bytes in " +
                             area.dir_file_path);

    std::vector<std::string> unrecorded;
    if (ListArea(area, names, &unrecorded)) {
      for (const CheckedRecord& record : names.records) {
        if (!record.matched && !record.offline && !record.duplicate)
          findings.push_back({record.record, std::string(record.Name()),
                              "file is missing but not flagged Offline"});
      }
      std::sort(unrecorded.begin(), unrecorded.end());
    }
    std::sort(findings.begin(), findings.end(),
              [](const Finding& x, const Finding& y) { return x.record < y.record; });
    for (const Finding& finding : findings) Problem(area, finding.item, finding.what);
    for (const std::string& name : unrecorded) Problem(area, name, "file has no record");

    if (options_.dupes) {
      for (const CheckedRecord& record : names.records) {
        if (!record.duplicate) areas_of_name_[UpperCase(record.Name())].push_back(area.name);
      }
    }
    if (options_.hash) GatherPresent(area, names.records);
  }

  // Lists the area's directory and marks the records whose file is there;
  // the files no record has go to `unrecorded`, less the names no record
  // can hold and the board's own files. A file marks the first record of
  // its name. False when it cannot be listed (the problem said).
  bool ListArea(const Area& area, AreaRecords& records, std::vector<std::string>* unrecorded) {
    if (std::optional<char> drive = UnmappedDrive(area.full_path)) {
      Problem(area.name, std::string("drive ") + *drive + ": of " + area.full_path +
                             " is not mapped (set QFX_DRIVE_" + *drive + ")");
      return false;
    }
    int error = session_.board.disk.ListFileNames(area.full_path, [&](std::string_view name) {
      // A name no record can hold is never looked for.
      if (name.size() > FileEntry::kNameRoom) return;
      if (CheckedRecord* record = records.Find(name)) {
        record->matched = true;
      } else if (!UnusableNameReason(name) && !IsBoardFileName(name)) {
        unrecorded->push_back(std::string(name));
      }
    });
    if (error == kPathNotFound) {
      Problem(area.name, "directory " +
                             (area.full_path.empty() ? std::string(".") : area.full_path) +
                             " does not exist");
      return false;
    }
    if (error != kDosOk) Fail(error, "list", area.full_path);
    return true;
  }

  // For --hash: the present files that have records, with their sizes.
  void GatherPresent(const Area& area, const std::vector<CheckedRecord>& firsts) {
    std::vector<DirectoryEntry> entries;
    int error = session_.board.disk.ListDirectory(area.full_path, &entries);
    if (error != kDosOk) Fail(error, "list", area.full_path);
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& x, const DirectoryEntry& y) { return x.name < y.name; });
    std::unordered_set<std::string> taken;
    std::unordered_set<std::string> recorded;
    for (const CheckedRecord& record : firsts) {
      if (!record.duplicate) recorded.insert(UpperCase(record.Name()));
    }
    for (const DirectoryEntry& entry : entries) {
      std::string upper = UpperCase(entry.name);
      if (recorded.count(upper) == 0 || !taken.insert(upper).second) continue;
      present_.push_back(PresentFile{area.name, entry.name, JoinDosPath(area.full_path, entry.name),
                                     entry.found.size});
    }
  }

  void ReportDupes() {
    std::vector<std::string> names;
    for (const auto& [name, areas] : areas_of_name_) {
      if (areas.size() > 1) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::vector<std::string>& areas = areas_of_name_[name];
      std::string others;
      for (size_t i = 1; i < areas.size(); ++i) {
        if (i > 1) others += ", ";
        others += areas[i];
      }
      std::string subject = areas[0];
      subject += ": ";
      subject += name;
      Problem(subject, "also in " + others);
    }
  }

  // Only files whose size another shares are read.
  void ReportSameContent() {
    std::map<int32_t, std::vector<const PresentFile*>> by_size;
    for (const PresentFile& file : present_) by_size[file.size].push_back(&file);
    // Check only reads the board; the cache is qfx's own, kept by a run
    // that may write it.
    HashCache cache(session_.board.disk, session_.board.settings, !session_.run.dry_run,
                    session_.run.diagnostics);
    int64_t to_read = 0;
    for (auto& [size, files] : by_size)
      to_read += files.size() < 2 ? 0 : int64_t{size} * std::ssize(files);
    Progress progress(session_.run.diagnostics, "check --hash", to_read, ProgressUnit::kBytes);
    for (auto& [size, files] : by_size) {
      if (files.size() < 2) continue;
      std::map<std::string, std::vector<const PresentFile*>> by_hash;
      for (const PresentFile* file : files) {
        by_hash[Sha256::Hex(cache.DigestOf(file->path))].push_back(file);
        progress.Add(size);
      }
      for (auto& [digest, same] : by_hash) {
        for (size_t i = 1; i < same.size(); ++i) {
          Problem(same[i]->area + ": " + same[i]->name, "same content as " + same[0]->area + ": " +
                                                            same[0]->name + " (SHA-256 " + digest +
                                                            ")");
        }
      }
    }
  }

  // The store's size against what offsets can address, and the bytes that
  // no record of any directory file points to.
  void ReportStore() {
    TextReferences& refs = refs_;
    for (const std::string& path : BoardDirFiles(session_.board.disk, session_.board.settings)) {
      if (covered_.count(path) > 0) continue;  // read in its area's pass
      AreaPass pass(session_, path, PassKind::kReading);
      refs.Reserve(refs.size() + static_cast<size_t>(pass.file().EntryCount()));
      pass.ForEach([&](const FileEntry& entry, int32_t) {
        if (HasStoredText(entry.verbose_offset, entry.verbose_length, verbose_size_))
          refs.Add(entry.verbose_offset, entry.verbose_length);
      });
      pass.Finish();
    }
    refs.Finish();
    int64_t limit = VerboseStore::kMaxStoreSize;
    std::string line = std::to_string(verbose_size_) + " bytes, " +
                       std::to_string(verbose_size_ * 100 / limit) + "% of the " +
                       std::to_string(limit) + " its offsets can address; " +
                       std::to_string(verbose_size_ - refs.referenced()) +
                       " bytes no record points to (qfx pack reclaims them)";
    Console& out = session_.run.console;
    if (verbose_size_ > limit) {
      Problem("VERBOSE.DAT", line);
    } else {
      out.Write("VERBOSE.DAT: ");
      out.Line(line);
    }
  }

  Session& session_;
  CheckOptions options_;
  int64_t verbose_size_ = 0;
  int64_t problems_ = 0;
  int64_t areas_ = 0;
  std::unordered_map<std::string, std::vector<std::string>> areas_of_name_;
  std::vector<PresentFile> present_;
  // The texts of the directory files read so far, and those files.
  TextReferences refs_;
  std::unordered_set<std::string> covered_;
};

}  // namespace

void CheckCommand(Session& session) {
  CheckOptions options;
  std::vector<std::string> words;
  for (size_t i = 1; i < session.run.args.size(); ++i) {
    const std::string& word = session.run.args[i];
    if (word == "--dupes") {
      options.dupes = true;
    } else if (word == "--hash") {
      options.hash = true;
    } else if (word.size() > 1 && word[0] == '-') {
      UnknownOption(session, word, {"--dupes", "--hash"});
    } else if (word[0] != '/') {
      words.push_back(word);
    }
  }
  Checker(session, options).Run(words);
}

}  // namespace qfx
