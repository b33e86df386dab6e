// The scan rows of qfx-bench.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "files.h"
#include "layout.h"
#include "runner.h"
#include "scan_bench.h"
#include "store/file_entry.h"

namespace qfx::bench {

namespace {

// Reads the directory file one fixed-size record at a time. A record counts only if its verbose
// offset is set and its description is not empty. A short tail ends the loop uncounted, and a file
// that cannot be opened gives 0, which the caller's check then rejects.
int64_t DescribedRecords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t record[FileEntry::kSize];
  int64_t described = 0;
  while (in.read(reinterpret_cast<char*>(record), sizeof record)) {
    FileEntry entry;
    DecodeFileEntry(record, &entry);
    if (entry.verbose_offset != -1 && !entry.description.empty()) ++described;
  }
  return described;
}

// Both rows go the same way: one untimed run whose result on disk is checked, then Compare, then a
// verdict. A scan that did the wrong work throws RunFailure before anything is timed. Each row
// leaves its board as it was before the scan.
class ScanBench {
 public:
  ScanBench(std::string qfx, std::string data, int runs, std::string log)
      : qfx_(std::move(qfx)), data_(std::move(data)), runs_(runs), log_(std::move(log)) {}

  std::vector<Verdict> Run() {
    ScanArea();
    ScanZips();
    return verdicts_;
  }

 private:
  // Zero or a negative count picks the row's own number.
  int Runs(int own) const { return runs_ > 0 ? runs_ : own; }
  std::string Board() const { return data_ + "/scan"; }
  std::string Zips() const { return data_ + "/zips"; }

  Contender Qfx(const std::string& label, const std::string& dir,
                std::vector<std::string> args) const {
    Contender contender;
    contender.label = label;
    contender.argv.push_back(qfx_);
    for (std::string& a : args) contender.argv.push_back(std::move(a));
    contender.working_dir = dir;
    return contender;
  }

  // The ratio is the first contender over the second, so `m` must hold the qfx run first.
  void Report(const std::string& name, const std::vector<Measured>& m, double target) {
    verdicts_.push_back(TimeRatio(name, m, target, RatioStyle::kFraction));
  }

  void ScanArea() {
    std::printf(
        "\n== scan: qfx scan /d of %d files, %d without a record, against find -printf of them\n",
        kScanFiles, kScanUnrecorded);
    std::string dir_file = Board() + "/DIRS/SCAN.DIR";
    Contender scan = Qfx("qfx scan /d", Board(), {"scan", kScanArea, "/d", "/q"});
    // A scan adds the missing records, so without this copy a later run would find nothing new to
    // do.
    scan.prepare = [this, dir_file] { CopyFile(Board() + "/pristine/SCAN.DIR", dir_file); };
    RunOnce(scan, log_);
    // The pristine file holds 31,767 records; the full 32,767 are there only if the scan added all
    // 1,000 missing ones.
    int64_t want = static_cast<int64_t>(kScanFiles) * FileEntry::kSize;
    if (SizeOf(dir_file) != want) {
      throw RunFailure("qfx scan left SCAN.DIR of " + std::to_string(SizeOf(dir_file)) +
                       " bytes (want " + std::to_string(want) + ")");
    }
    Contender find;
    find.label = "find -printf";
    // No shell is involved: find receives the backslash and the n as two characters and makes the
    // newline itself.
    find.argv = {"find", "FILES/SCAN", "-type", "f", "-printf", "%s %T@\\n"};
    find.working_dir = Board();
    std::vector<Measured> m = Compare({scan, find}, Runs(9), log_);
    Report("scan", m, 1.5);

    // The peak is in KiB, so the limit is 8 * 1024 = 8192, and exactly 8192 already misses. Only
    // the scan is judged; find's peak is printed for comparison.
    long rss = m[0].PeakRssKib();
    char figure[120];
    std::snprintf(figure, sizeof figure,
                  "qfx scan peak RSS %.2f MiB, find %.2f MiB (target < 8 MiB)",
                  static_cast<double>(rss) / 1024, static_cast<double>(m[1].PeakRssKib()) / 1024);
    bool met = rss < 8 * 1024;
    std::printf("  memory: %s: %s\n", figure, met ? "met" : "MISSED");
    verdicts_.push_back({"scan-mem", figure, met, false});
    // `prepare` runs before a start, not after the last one, so the board is put back here.
    CopyFile(Board() + "/pristine/SCAN.DIR", dir_file);
  }

  void ScanZips() {
    std::printf(
        "\n== scan-zip: qfx scan of %d new ZIP uploads with FILE_ID.DIZ, against unzip -p once "
        "per archive\n",
        kZipUploads);
    std::string dir_file = Zips() + "/DIRS/UPLOADS.DIR";
    std::string verbose = Zips() + "/DATA/VERBOSE.DAT";
    std::string pristine = data_ + "/pristine/";
    Contender scan = Qfx("qfx scan", Zips(), {"scan", kZipArea, "/q"});
    // The paths are captured by value, so each copy of the contender carries its own.
    scan.prepare = [=] {
      CopyFile(pristine + "UPLOADS.DIR", dir_file);
      CopyFile(pristine + "UPLOADS-VERBOSE.DAT", verbose);
    };
    RunOnce(scan, log_);
    int64_t described = DescribedRecords(dir_file);
    // One described record per archive is wanted; more fails as well as fewer.
    if (described != kZipUploads) {
      throw RunFailure("qfx scan of the ZIP uploads described " + std::to_string(described) +
                       " records");
    }
    Contender loop;
    loop.label = "sh: unzip -p each";
    // The shell is needed to expand the pattern and to start one unzip per archive.
    loop.argv = {"sh", "-c",
                 "for f in FILES/UPLOADS/*.ZIP; do unzip -p \"$f\" FILE_ID.DIZ; done >/dev/null"};
    loop.working_dir = Zips();
    std::vector<Measured> m = Compare({scan, loop}, Runs(5), log_);
    // A scan of 50 ms against a loop of 1000 ms would give 0.05, within the target of 0.1.
    Report("scan-zip", m, 0.1);
    scan.prepare();
  }

  std::string qfx_;
  std::string data_;
  int runs_;
  std::string log_;
  std::vector<Verdict> verdicts_;
};

}  // namespace

std::vector<Verdict> RunScanBenchmarks(const std::string& qfx, const std::string& data, int runs,
                                       const std::string& error_log) {
  return ScanBench(qfx, data, runs, error_log).Run();
}

}  // namespace qfx::bench
