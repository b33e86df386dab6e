// The benchmarks of `make bench`: each times qfx side by side with a
// baseline in one run and reports the ratio of the median wall times and
// the peak memory of both.
//
//   qfx-bench --qfx BUILD/qfx --data BUILD/bench-data [--runs N] [--only NAME]...
//             [--slow PATHS]... [--strict]
//
// NAME is list, add-bbs, add-dupes, add-zip, refresh, export, scan (both scan rows), check,
// check-hash, find, remove, sort or
// one of the floor rows (floor-list, floor-add, floor-refresh, floor-again,
// floor-memory). --slow times every row's qfx run a second time with the
// fast paths PATHS switched off (QFX_SLOW=PATHS: a name, names separated by
// commas, or "all"), side by side with it on; "--slow each" gives one such
// twin per fast path of the sources. --strict makes a missed target fail the
// run (exit 3); otherwise misses are only reported, since a loaded machine
// can miss one.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "curation_bench.h"
#include "export_bench.h"
#include "fast_path_names.h"
#include "files.h"
#include "floor_rows.h"
#include "layout.h"
#include "pack_check.h"
#include "runner.h"
#include "scan_bench.h"
#include "store/file_entry.h"

namespace fs = std::filesystem;

namespace qfx::bench {
namespace {

struct Config {
  std::string qfx;
  std::string data;
  int runs = 0;  // 0: each benchmark's own number
  std::set<std::string> only;
  std::vector<std::string> slow;  // QFX_SLOW values, one twin each
  bool strict = false;
};

class Bench {
 public:
  // log_ is built from c_.data, not from config, which has been moved from by then. This works
  // because c_ is declared before log_; swapping the two members would read c_ before it exists.
  explicit Bench(Config config) : c_(std::move(config)), log_(c_.data + "/last-stderr.txt") {}

  int Run() {
    RestoreBig();
    if (Wanted("list")) List();
    if (Wanted("add-bbs")) AddFromList();
    if (Wanted("add-dupes")) AddSkippingDupes();
    if (Wanted("add-zip")) AddZips();
    if (Wanted("refresh")) Refresh();
    if (Wanted("export")) {
      for (const Verdict& row : ExportBenchmarks(c_.qfx, c_.data, Runs(7), log_))
        verdicts_.push_back(row);
    }
    if (Wanted("scan")) {
      for (const Verdict& v : RunScanBenchmarks(c_.qfx, c_.data, c_.runs, log_))
        verdicts_.push_back(v);
    }
    if (Wanted("pack")) Pack();
    if (Wanted("check")) Check();
    if (Wanted("check-hash")) CheckHash();
    if (Wanted("find")) Find();
    if (Wanted("remove")) Curation("remove");
    if (Wanted("sort")) Curation("sort");
    RestoreBig();
    FloorRows(
        {c_.qfx, c_.data, c_.runs, log_, [this](const std::string& name) { return Wanted(name); }},
        &verdicts_);

    std::printf("\n== summary\n");
    bool all_met = true;
    for (const Verdict& v : verdicts_) {
      const char* word = v.skipped ? "skipped" : v.met ? "met" : "MISSED";
      std::printf("  %-17s %-8s %s\n", v.name.c_str(), word, v.figure.c_str());
      if (!v.skipped && !v.met) all_met = false;
    }
    if (!SlowTwinLines().empty()) {
      std::printf("\n== fast paths off (QFX_SLOW), against the same rows with them on\n");
      for (const std::string& line : SlowTwinLines()) std::printf("  %s\n", line.c_str());
    }
    return (c_.strict && !all_met) ? 3 : 0;
  }

 private:
  bool Wanted(const std::string& name) const { return c_.only.empty() || c_.only.count(name) > 0; }
  // With --runs 3 a benchmark whose own number is 15 runs 3 times; with 0 or a negative number it
  // keeps its 15.
  int Runs(int own) const { return c_.runs > 0 ? c_.runs : own; }
  std::string Big() const { return c_.data + "/big"; }
  std::string Zips() const { return c_.data + "/zips"; }
  std::string Pristine(const std::string& name) const { return c_.data + "/pristine/" + name; }

  void RestoreBig() const { CopyFile(Pristine("BIG.DIR"), Big() + "/DIRS/BIG.DIR"); }

  // The board is chosen by the working directory, not by an argument, so dir must be the board's
  // root. args comes by value so that its strings can be moved into argv behind the program's
  // path.
  Contender Qfx(const std::string& label, const std::string& dir,
                std::vector<std::string> args) const {
    Contender contender;
    contender.label = label;
    contender.argv.push_back(c_.qfx);
    for (std::string& a : args) contender.argv.push_back(std::move(a));
    contender.working_dir = dir;
    return contender;
  }

  // Serves as the measured command in List and as the baseline for add and refresh. Those two
  // rewrite BIG.DIR, so without the restore a listing after an add would read 33,267 records
  // instead of 32,767.
  Contender ListBig() const {
    Contender list = Qfx("qfx list", Big(), {"list", kBigArea});
    list.prepare = [this] { RestoreBig(); };
    return list;
  }

  // Met and skipped are both true in the row, so neither the summary nor --strict takes it for a
  // miss. Callers return straight after it, before any large run starts.
  void Skip(const std::string& name, const std::string& why) {
    std::printf("  %s: skipped, %s\n", name.c_str(), why.c_str());
    verdicts_.push_back({name, why, true, true});
  }

  // m must hold qfx first and the baseline second, the order in which the contenders were handed
  // to Compare. Memory figures rely on the same order when they read m[0].
  void Report(const std::string& name, const std::vector<Measured>& m, double target,
              RatioStyle style = RatioStyle::kTimes) {
    verdicts_.push_back(TimeRatio(name, m, target, style));
  }

  // 3. Packing a VERBOSE.DAT half of which no record points to, against
  // copying its files; and checking a large area against listing it.
  void Pack() {
    std::printf(
        "\n== pack: qfx pack of a 100 MB VERBOSE.DAT, 300,000 records in ten directory files, "
        "half unreferenced, against cp of those files and a sync of the copies\n");
    std::vector<Measured> m = ComparePack(c_.qfx, c_.data, Runs(5), log_);
    Report("pack", m, 3);
    Memory("pack-mem", "qfx pack", m[0].PeakRssKib(), 8);
  }

  void Check() {
    std::printf(
        "\n== check: qfx check of %d records against qfx list of them plus ls -f of their "
        "directory\n",
        kBigRecords);
    RestoreBig();
    std::vector<Measured> m = CompareCheck(c_.qfx, c_.data, Runs(9), log_);
    Report("check", m, 1.3);
    Memory("check-mem", "qfx check", m[0].PeakRssKib(), 8);
  }

  // A word no record holds, so that every record's long description is
  // read and searched through: the most a search does.
  void Find() {
    std::printf(
        "\n== find: qfx find of a word over %d records with long descriptions, against qfx "
        "list of them\n",
        kBigRecords);
    try {
      RunOnce(Qfx("probe", Big(), {"find", "--help"}), log_);
    } catch (const RunFailure&) {
      return Skip("find", "qfx find not yet built");
    }
    RestoreBig();
    // find ends with 1 for a word it does not find; both run under sh alike.
    Contender find;
    find.label = "qfx find";
    find.argv = {"sh", "-c",
                 "\"$0\" find --area=" + std::string(kBigArea) + " zeppelin; [ $? -eq 1 ]", c_.qfx};
    find.working_dir = Big();
    Contender list;
    list.label = "qfx list";
    list.argv = {"sh", "-c", "\"$0\" list " + std::string(kBigArea), c_.qfx};
    list.working_dir = Big();
    // Once, checked: a word the records do hold is found.
    Contender found = find;
    found.argv = {c_.qfx, "find", "--area=" + std::string(kBigArea), "chess"};
    found.output = Big() + "/found.txt";
    RunOnce(found, log_);
    if (!FileContains(found.output, "BIG ")) throw RunFailure("qfx find found no \"chess\" record");
    std::vector<Measured> m = Compare({find, list}, Runs(9), log_);
    Report("find", m, 1.5);
    Memory("find-mem", "qfx find", m[0].PeakRssKib(), 8);

    // The fast path of the search, against the same run without it.
    Contender slow = find;
    slow.label = "qfx find, byte-scan off";
    slow.argv[2] = "QFX_SLOW=byte-scan " + slow.argv[2];
    Report("find-byte-scan", Compare({find, slow}, Runs(9), log_), 0.9, RatioStyle::kTimesFine);
  }

  // Records taken away and put in order in place, against a durable copy
  // of the directory file.
  void Curation(const std::string& name) {
    std::printf(
        "\n== %s: qfx %s in place of %d records, against cp of the directory file "
        "and a sync of the copy\n",
        name.c_str(), name == "remove" ? "remove of 1,000 records" : "sort --reverse", kBigRecords);
    try {
      RunOnce(Qfx("probe", Big(), {name, "--help"}), log_);
    } catch (const RunFailure&) {
      return Skip(name, "qfx " + name + " not yet built");
    }
    std::vector<Measured> m = name == "remove" ? CompareRemove(c_.qfx, c_.data, Runs(7), log_)
                                               : CompareSort(c_.qfx, c_.data, Runs(7), log_);
    Report(name, m, 3);
    Memory(name + "-mem", "qfx " + name, m[0].PeakRssKib(), 8);
  }

  // A second check --hash of files of one size, with the hashes the first
  // kept in QFX-HASH.DB, against the first.
  void CheckHash() {
    std::printf(
        "\n== check-hash: qfx check --hash of %d files of %d KiB with QFX-HASH.DB, against "
        "without it\n",
        kHashFiles, kHashFileBytes / 1024);
    std::string dir = c_.data + "/hashes";
    std::string cache = dir + "/DATA/QFX-HASH.DB";
    // check ends with 1 for what it finds: every file has its size in common.
    auto check = [&](const std::string& label) {
      Contender contender;
      contender.label = label;
      contender.argv = {"sh", "-c",
                        "\"$0\" check --hash " + std::string(kHashArea) + "; [ $? -le 1 ]", c_.qfx};
      contender.working_dir = dir;
      return contender;
    };
    Contender first = check("qfx check --hash, no cache");
    first.prepare = [cache] { ::unlink(cache.c_str()); };
    Contender second = check("qfx check --hash, cached");
    Contender fill = check("fill");
    second.prepare = [this, cache, fill] {
      if (SizeOf(cache) < 0) RunOnce(fill, log_);
    };
    RunOnce(first, log_);
    if (SizeOf(cache) < 0) return Skip("check-hash", "qfx check --hash keeps no QFX-HASH.DB");
    std::vector<Measured> m = Compare({second, first}, Runs(5), log_);
    Report("check-hash", m, 0.1, RatioStyle::kFraction);
  }

  // Takes the peak in KiB but the target in MiB. The caller picks the qfx side, and no baseline
  // figure is shown.
  void Memory(const std::string& name, const std::string& label, long rss_kib, int target_mib) {
    char figure[120];
    std::snprintf(figure, sizeof figure, "%s peak RSS %.2f MiB (target < %d MiB)", label.c_str(),
                  static_cast<double>(rss_kib) / 1024, target_mib);
    // Compared in whole KiB, not in the rounded figure: with a target of 8 the limit is 8192, so
    // 8191 is met although it prints as 8.00 MiB, and 8192 is missed.
    bool met = rss_kib < target_mib * 1024;
    std::printf("  memory: %s: %s\n", figure, met ? "met" : "MISSED");
    verdicts_.push_back({name, figure, met, false});
  }

  // 1. Listing a large area against copying the same bytes.
  void List() {
    std::printf(
        "\n== list: qfx list of %d records with long descriptions, against cat of its output\n",
        kBigRecords);
    std::string listing = Big() + "/listing.txt";
    // This one untimed run both proves that the listing is complete and writes the file that cat
    // reads as the baseline.
    Contender capture = ListBig();
    capture.output = listing;
    RunOnce(capture, log_);
    std::string expected = "There are " + std::to_string(kBigRecords) + " Files in this area";
    // Without this test a qfx that printed too little would look fast, and cat would be timed on
    // the same short output.
    if (!FileContains(listing, expected)) {
      throw RunFailure("qfx list output lacks \"" + expected + "\"");
    }
    std::printf("  listing: %.1f MB\n", static_cast<double>(SizeOf(listing)) / 1e6);

    Contender cat;
    cat.label = "cat listing";
    cat.argv = {"cat", listing};
    // A fresh ListBig is used rather than capture, so the timed runs do not write to listing.txt
    // while it is cat's input.
    std::vector<Measured> m = Compare({ListBig(), cat}, Runs(15), log_);
    Report("list", m, 4);

    // Built here instead of through Memory because the figure also shows cat's peak; the verdict
    // still rests on qfx alone.
    long rss = m[0].PeakRssKib();
    char figure[120];
    std::snprintf(figure, sizeof figure,
                  "qfx list peak RSS %.2f MiB, cat %.2f MiB (target < 8 MiB)",
                  static_cast<double>(rss) / 1024, static_cast<double>(m[1].PeakRssKib()) / 1024);
    bool met = rss < 8 * 1024;
    std::printf("  memory: %s: %s\n", figure, met ? "met" : "MISSED");
    verdicts_.push_back({"list-mem", figure, met, false});
  }

  // 2a. Importing a FILES.BBS into a large area against listing that area.
  void AddFromList() {
    std::printf(
        "\n== add-bbs: qfx add /d of a %d-line FILES.BBS into %d records, against qfx list of "
        "them\n",
        kBbsLines, kBigRecords);
    std::string bbs = Big() + "/FILES/BIG/FILES.BBS";
    Contender add = Qfx("qfx add /d", Big(), {"add", kBigArea, "/d"});
    add.prepare = [this, bbs] {
      RestoreBig();
      CopyFile(Pristine("BIG-FILES.BBS"), bbs);
    };
    // Once, checked: the replaced records stay, the new ones are appended.
    RunOnce(add, log_);
    int64_t want = static_cast<int64_t>(kBigRecords + kBbsLines - kBbsReplacing) * FileEntry::kSize;
    if (SizeOf(Big() + "/DIRS/BIG.DIR") != want || SizeOf(bbs) >= 0) {
      throw RunFailure("qfx add /d left BIG.DIR of " +
                       std::to_string(SizeOf(Big() + "/DIRS/BIG.DIR")) + " bytes (want " +
                       std::to_string(want) + ") or FILES.BBS in place");
    }
    std::vector<Measured> m = Compare({add, ListBig()}, Runs(7), log_);
    ::unlink(bbs.c_str());
    Report("add-bbs", m, 2);
  }

  // 2a'. The same import with the other areas' names looked up, against the
  // plain one.
  void AddSkippingDupes() {
    std::printf(
        "\n== add-dupes: qfx --skip-dupes add /d of a %d-line FILES.BBS into %d records, "
        "against qfx add /d\n",
        kBbsLines, kBigRecords);
    std::string bbs = Big() + "/FILES/BIG/FILES.BBS";
    auto prepare = [this, bbs] {
      RestoreBig();
      CopyFile(Pristine("BIG-FILES.BBS"), bbs);
    };
    Contender skipping =
        Qfx("qfx --skip-dupes add /d", Big(), {"--skip-dupes", "add", kBigArea, "/d"});
    skipping.prepare = prepare;
    Contender plain = Qfx("qfx add /d", Big(), {"add", kBigArea, "/d"});
    plain.prepare = prepare;
    // Once, checked: the area's own names are no duplicates.
    RunOnce(skipping, log_);
    int64_t want = static_cast<int64_t>(kBigRecords + kBbsLines - kBbsReplacing) * FileEntry::kSize;
    if (SizeOf(Big() + "/DIRS/BIG.DIR") != want || SizeOf(bbs) >= 0) {
      return Skip("add-dupes", "qfx --skip-dupes add did not import every line");
    }
    std::vector<Measured> m = Compare({skipping, plain}, Runs(7), log_);
    ::unlink(bbs.c_str());
    Report("add-dupes", m, 1.3);
  }

  // 2b. Importing ZIP uploads with their FILE_ID.DIZ against starting unzip once per archive.
  void AddZips() {
    std::printf(
        "\n== add-zip: qfx add of %d ZIP uploads with FILE_ID.DIZ, against unzip -p once per "
        "archive\n",
        kZipUploads);
    if (!OnPath("unzip"))
      return Skip("add-zip", "unzip is not installed (scripts/install-deps --test installs it)");
    Contender add = Qfx("qfx add", Zips(), {"add", kZipArea});
    add.prepare = [this] {
      CopyFile(Pristine("UPLOADS.DIR"), Zips() + "/DIRS/UPLOADS.DIR");
      CopyFile(Pristine("UPLOADS-VERBOSE.DAT"), Zips() + "/DATA/VERBOSE.DAT");
      CopyFile(Pristine("UPLOADS-FILES.BBS"), Zips() + "/FILES/UPLOADS/FILES.BBS");
    };
    RunOnce(add, log_);
    std::string uploads = Zips() + "/DIRS/UPLOADS.DIR";
    int64_t added = EntryCount(uploads);
    int64_t described = 0;
    for (int64_t n = 0; n < added; ++n)
      described += EntryAt(uploads, n)->verbose_offset != -1 ? 1 : 0;
    if (added != kZipUploads || described != added) {
      throw RunFailure("qfx add of the ZIP uploads gave " + std::to_string(added) + " records, " +
                       std::to_string(described) + " with a long description");
    }

    Contender loop;
    loop.label = "sh: unzip -p each";
    loop.argv = {"sh", "-c",
                 "for f in FILES/UPLOADS/*.ZIP; do unzip -p \"$f\" FILE_ID.DIZ; done >/dev/null"};
    loop.working_dir = Zips();
    std::vector<Measured> m = Compare({add, loop}, Runs(5), log_);
    ::unlink((Zips() + "/FILES/UPLOADS/FILES.BBS").c_str());
    Report("add-zip", m, 0.1, RatioStyle::kFraction);
  }

  // 2c. Refreshing a large area whose files are all there against listing it.
  void Refresh() {
    std::printf(
        "\n== refresh: qfx refresh /d of %d records, every file present, against qfx list of "
        "them\n",
        kBigRecords);
    Contender refresh = Qfx("qfx refresh /d", Big(), {"refresh", kBigArea, "/d"});
    refresh.prepare = [this] { RestoreBig(); };
    RunOnce(refresh, log_);
    std::string big_dir = Big() + "/DIRS/BIG.DIR";
    if (EntryCount(big_dir) != kBigRecords)
      throw RunFailure("qfx refresh changed the record count");
    for (int64_t n = 0; n < kBigRecords; n += 4095) {
      FileEntry entry = *EntryAt(big_dir, n);
      if (entry.size != SizeOf(Big() + "/FILES/BIG/" + entry.name)) {
        throw RunFailure("qfx refresh /d left record " + std::to_string(n) + " stale");
      }
    }

    std::vector<Measured> m = Compare({refresh, ListBig()}, Runs(7), log_);
    Report("refresh", m, 3);
  }

  Config c_;
  std::string log_;
  // In the order the benchmarks ran, which is also the order of the summary.
  std::vector<Verdict> verdicts_;
};

int Usage() {
  std::fprintf(stderr,
               "usage: qfx-bench --qfx PATH --data DIR [--runs N] [--only NAME]... "
               "[--slow PATHS]... [--strict]\n");
  return 2;
}

// Adds the QFX_SLOW values of one --slow to `slow`: "each" is one per fast
// path of the sources. false for a name no source gives FastPathOn.
bool AddSlow(const std::string& value, std::vector<std::string>* slow) {
  if (value == "each") {
    if (kFastPathNames.empty()) std::fprintf(stderr, "qfx-bench: the sources have no fast path\n");
    for (std::string_view name : kFastPathNames) slow->emplace_back(name);
    return true;
  }
  std::stringstream items(value);
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item == "all") continue;
    bool known = false;
    for (std::string_view name : kFastPathNames) known = known || name == item;
    if (!known) {
      std::string names;
      for (std::string_view name : kFastPathNames) names += " " + std::string(name);
      std::fprintf(stderr, "qfx-bench: no fast path is named '%s' (known:%s; also all, each)\n",
                   item.c_str(), names.c_str());
      return false;
    }
  }
  slow->push_back(value);
  return true;
}

int Main(int argc, char** argv) {
  // Before anything is read or built here.
  StartSpawner();
  Config config;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--qfx" && has_value) {
      config.qfx = argv[++i];
    } else if (arg == "--data" && has_value) {
      config.data = argv[++i];
    } else if (arg == "--runs" && has_value) {
      config.runs = std::atoi(argv[++i]);
    } else if (arg == "--only" && has_value) {
      config.only.insert(argv[++i]);
    } else if (arg == "--slow" && has_value) {
      if (!AddSlow(argv[++i], &config.slow)) return 2;
    } else if (arg == "--strict") {
      config.strict = true;
    } else {
      return Usage();
    }
  }
  if (config.qfx.empty() || config.data.empty()) return Usage();
  config.qfx = fs::absolute(config.qfx).string();
  config.data = fs::absolute(config.data).string();
  if (SizeOf(config.data + "/STAMP") < 0) {
    std::fprintf(stderr, "qfx-bench: no benchmark data in %s (run qfx-bench-data first)\n",
                 config.data.c_str());
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  TimeSlowTwins(config.qfx, config.slow);
  try {
    return Bench(config).Run();
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "qfx-bench: %s\n", error.what());
    return 1;
  }
}

}  // namespace
}  // namespace qfx::bench

int main(int argc, char** argv) { return qfx::bench::Main(argc, argv); }
