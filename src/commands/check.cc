#include "commands/check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "commands/area.h"
#include "commands/area_pass.h"
#include "platform/checked_file.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "platform/sha256.h"
#include "store/area_catalogue.h"
#include "store/area_files.h"
#include "store/dir_file.h"
#include "store/integrity.h"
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

class Checker {
 public:
  Checker(Session& session, CheckOptions options) : session_(session), options_(options) {}

  void Run(const std::vector<std::string>& words) {
    std::vector<AreaRecord> catalogue = ReadCatalogue(session_.disk, session_.settings);
    {
      CheckedFile store(session_.disk, JoinDosPath(session_.settings.data_path, "VERBOSE.DAT"),
                        OpenMode::kRead);
      verbose_size_ = store.Size();
      store.Close();
    }
    if (words.empty()) {
      for (size_t i = 0; i < catalogue.size(); ++i)
        CheckArea(MakeArea(catalogue[i], static_cast<int32_t>(i), catalogue[i].name));
    } else {
      for (const std::string& word : words) {
        std::string key = UpperCase(Cut(word, AreaRecord::kNameRoom));
        auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                  [&](const AreaRecord& r) { return r.name == key; });
        if (found == catalogue.end()) {
          Problem(key, "no such file area in the catalogue");
          continue;
        }
        CheckArea(MakeArea(*found, static_cast<int32_t>(found - catalogue.begin()), word));
      }
    }
    if (options_.dupes) ReportDupes();
    if (options_.hash) ReportSameContent();
    ReportStore();

    Console& out = session_.console;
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
  Area MakeArea(const AreaRecord& record, int32_t number, std::string_view typed) {
    Area area;
    area.number = number;
    area.typed_name = std::string(typed);
    area.name = record.name;
    area.title = record.title;
    area.full_path = record.path;
    area.shown_path = std::string(Cut(record.path, kAreaPathRoom));
    area.dir_file_path = DirFilePath(session_.settings, area.name);
    return area;
  }

  void Problem(std::string_view subject, std::string_view what) {
    Console& out = session_.console;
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
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
      return std::nullopt;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (EnvironmentDriveMap()(letter)) return std::nullopt;
    return letter;
  }

  void CheckArea(const Area& area) {
    ++areas_;
    // The files of the area's directory, by upper-cased name.
    std::unordered_map<std::string, DirectoryEntry> on_disk;
    bool listed = false;
    if (std::optional<char> drive = UnmappedDrive(area.full_path)) {
      Problem(area.name, std::string("drive ") + *drive + ": of " + area.full_path +
                             " is not mapped (set QFX_DRIVE_" + *drive + ")");
    } else {
      std::vector<DirectoryEntry> entries;
      int error = session_.disk.ListDirectory(area.full_path, &entries);
      if (error == kPathNotFound) {
        Problem(area.name, "directory " + area.full_path + " does not exist");
      } else if (error != kDosOk) {
        Fail(error, "list", area.full_path);
      } else {
        listed = true;
        for (DirectoryEntry& entry : entries) {
          std::string upper = UpperCase(entry.name);
          // Of names equal but for case the first in byte order is the one found.
          auto it = on_disk.find(upper);
          if (it == on_disk.end() || entry.name < it->second.name) on_disk[upper] = entry;
        }
      }
    }

    if (!session_.disk.FindFile(area.dir_file_path)) {
      Problem(area.name, "directory file " + area.dir_file_path + " is missing");
      return;
    }
    std::unordered_map<std::string, int32_t> first_of_name;
    AreaPass pass(session_, area.dir_file_path, OpenMode::kRead);
    pass.ForEach([&](const FileEntry& entry, int32_t n) {
      const char* unusable = UnusableNameReason(entry.name);
      std::string item = unusable ? "record " + std::to_string(n) : entry.name;
      for (const std::string& what : RecordProblems(entry, verbose_size_))
        Problem(area, item, what);
      if (unusable) {
        Problem(area, item, std::string("the name is unusable: ") + unusable);
        return;
      }
      std::string upper = UpperCase(entry.name);
      auto [it, fresh] = first_of_name.emplace(upper, n);
      if (!fresh) {
        Problem(area, item,
                "duplicate name, first in record " + std::to_string(it->second) +
                    " (this is record " + std::to_string(n) + ")");
        return;
      }
      if (options_.dupes) areas_of_name_[upper].push_back(area.name);
      if (!listed) return;
      auto file = on_disk.find(upper);
      if (file == on_disk.end()) {
        if (!entry.flags.Has(Flag::kOffline))
          Problem(area, item, "file is missing but not flagged Offline");
      } else if (options_.hash) {
        present_.push_back(PresentFile{area.name, file->second.name,
                                       JoinDosPath(area.full_path, file->second.name),
                                       file->second.found.size});
      }
    });
    int64_t trailing = pass.file().TrailingBytes();
    pass.Finish();
    if (trailing > 0)
      Problem(area.name, "trailing partial record of " + std::to_string(trailing) + " bytes in " +
                             area.dir_file_path);

    if (!listed) return;
    std::vector<std::string> unrecorded;
    for (const auto& [upper, entry] : on_disk) {
      if (UnusableNameReason(entry.name) || IsBoardFileName(entry.name)) continue;
      if (first_of_name.count(upper) == 0) unrecorded.push_back(entry.name);
    }
    std::sort(unrecorded.begin(), unrecorded.end());
    for (const std::string& name : unrecorded) Problem(area, name, "file has no record");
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
    std::vector<char> buffer(1 << 20);
    for (auto& [size, files] : by_size) {
      if (files.size() < 2) continue;
      std::map<std::string, std::vector<const PresentFile*>> by_hash;
      for (const PresentFile* file : files) {
        CheckedFile in(session_.disk, file->path, OpenMode::kRead);
        Sha256 hash;
        int64_t at = 0;
        while (size_t got = in.ReadSome(at, buffer.data(), buffer.size())) {
          hash.Update(buffer.data(), got);
          at += static_cast<int64_t>(got);
        }
        in.Close();
        by_hash[Sha256::Hex(hash.Finish())].push_back(file);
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
    TextReferences refs;
    for (const std::string& path : BoardDirFiles(session_.disk, session_.settings)) {
      DirFile file(session_.disk, path, OpenMode::kRead);
      ForEachEntry(file, [&](const FileEntry& entry, int32_t) {
        if (HasStoredText(entry.verbose_offset, entry.verbose_length, verbose_size_))
          refs.Add(entry.verbose_offset, entry.verbose_length);
      });
      file.Close();
    }
    refs.Finish();
    int64_t limit = VerboseStore::kMaxStoreSize;
    std::string line = std::to_string(verbose_size_) + " bytes, " +
                       std::to_string(verbose_size_ * 100 / limit) + "% of the " +
                       std::to_string(limit) + " its offsets can address; " +
                       std::to_string(verbose_size_ - refs.referenced()) +
                       " bytes no record points to (qfx pack reclaims them)";
    Console& out = session_.console;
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
};

}  // namespace

void CheckCommand(Session& session) {
  CheckOptions options;
  std::vector<std::string> words;
  for (size_t i = 1; i < session.args.size(); ++i) {
    const std::string& word = session.args[i];
    if (word == "--dupes") {
      options.dupes = true;
    } else if (word == "--hash") {
      options.hash = true;
    } else if (word.rfind("--", 0) == 0) {
      session.diagnostics.Error("check: unknown option " + word);
      throw RunExit(1);
    } else if (word[0] != '/') {
      words.push_back(word);
    }
  }
  Checker(session, options).Run(words);
}

}  // namespace qfx
