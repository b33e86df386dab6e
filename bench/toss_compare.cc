// The toss row of qfx-bench.
#include <cstdio>
#include <filesystem>

#include "files.h"
#include "runner.h"
#include "store/file_entry.h"
#include "toss_bench.h"

namespace fs = std::filesystem;

namespace qfx::bench {

namespace {

class TossBench {
 public:
  TossBench(std::string qfx, std::string data, int runs, std::string log)
      : qfx_(std::move(qfx)), dir_(std::move(data) + "/toss"), runs_(runs), log_(std::move(log)) {}

  std::vector<Verdict> Run() {
    std::printf(
        "\n== toss: qfx toss of %d TICs with their ZIPs, against qfx add /q of the same files "
        "into the same area plus the file work a toss cannot skip: reading each TIC and each ZIP "
        "whole (its CRC), moving each ZIP into the area and deleting each TIC\n",
        kTossFiles);
    Contender toss = Qfx("qfx toss", {"toss"});
    toss.prepare = [this] { Reset(true, false); };
    Contender floor;
    floor.label = "floor";
    floor.argv = {"/bin/sh", "-c",
                  "cat IN/* >/dev/null && mv IN/*.ZIP FILES/ECHO/ && rm IN/*.TIC && "
                  "exec \"$0\" add " +
                      std::string(kTossArea) + " /q",
                  qfx_};
    floor.working_dir = dir_;
    floor.prepare = [this] { Reset(true, true); };
    Contender add = Qfx("qfx add /q", {"add", kTossArea, "/q"});
    add.prepare = [this] { Reset(false, true); };
    // Each must have made every record before anything is timed.
    for (const Contender* contender : {&toss, &floor, &add}) {
      RunOnce(*contender, log_);
      Described(contender->label);
    }
    std::vector<Measured> m = Compare({toss, floor, add}, runs_ > 0 ? runs_ : 7, log_);
    std::vector<Verdict> verdicts = {TimeRatio("toss", m, 1.5)};
    // Against add alone, for the record: deleting a file with data costs
    // far more than a record on some file systems, so add is no floor.
    std::printf("  for the record: qfx toss / qfx add /q = %.2fx, floor / qfx add /q = %.2fx\n",
                m[0].MedianMs() / m[2].MedianMs(), m[1].MedianMs() / m[2].MedianMs());
    long rss = m[0].PeakRssKib();
    char figure[120];
    std::snprintf(figure, sizeof figure,
                  "qfx toss peak RSS %.2f MiB, qfx add %.2f MiB (target < 8 MiB)",
                  static_cast<double>(rss) / 1024, static_cast<double>(m[2].PeakRssKib()) / 1024);
    bool met = rss < 8 * 1024;
    std::printf("  memory: %s: %s\n", figure, met ? "met" : "MISSED");
    verdicts.push_back({"toss-mem", figure, met, false});
    Reset(true, false);
    return verdicts;
  }

 private:
  Contender Qfx(const std::string& label, std::vector<std::string> args) const {
    Contender contender;
    contender.label = label;
    contender.argv.push_back(qfx_);
    for (std::string& a : args) contender.argv.push_back(std::move(a));
    contender.working_dir = dir_;
    return contender;
  }

  // The board before the files arrive: in the inbound with their TICs for
  // toss, in the area for add; FILES.BBS in the area where `with_list`.
  // Every file copied is synced, so that no run writes another's copies back.
  void Reset(bool in_inbound, bool with_list) const {
    CopyFile(dir_ + "/pristine/EMPTY", dir_ + "/DIRS/ECHO.DIR");
    CopyFile(dir_ + "/pristine/EMPTY", dir_ + "/DATA/VERBOSE.DAT");
    fs::remove(dir_ + "/QFX-ANNOUNCE.TXT");
    Refill(dir_ + "/IN", in_inbound, true);
    Refill(dir_ + "/FILES/ECHO", !in_inbound, false);
    if (with_list) CopyFile(dir_ + "/pristine/FILES.BBS", dir_ + "/FILES/ECHO/FILES.BBS");
  }

  // Empties `dir`, then, where `fill`, copies the ZIPs in, and the TICs too
  // where `tics`.
  void Refill(const std::string& dir, bool fill, bool tics) const {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (!fill) return;
    for (const auto& item : fs::directory_iterator(dir_ + "/pristine/IN")) {
      if (!tics && item.path().extension() == ".TIC") continue;
      CopyFile(item.path().string(), dir + "/" + item.path().filename().string());
    }
  }

  // Both made every record, each with its FILE_ID.DIZ.
  void Described(const std::string& label) const {
    std::string dir_file = dir_ + "/DIRS/ECHO.DIR";
    int64_t described = 0;
    for (int64_t n = 0; n < EntryCount(dir_file); ++n) {
      std::optional<FileEntry> entry = EntryAt(dir_file, n);
      if (entry && entry->verbose_offset != -1 && !entry->description.empty()) ++described;
    }
    if (described != kTossFiles) {
      throw RunFailure(label + " described " + std::to_string(described) + " records");
    }
  }

  std::string qfx_;
  std::string dir_;
  int runs_;
  std::string log_;
};

}  // namespace

std::vector<Verdict> RunTossBenchmarks(const std::string& qfx, const std::string& data, int runs,
                                       const std::string& error_log) {
  return TossBench(qfx, data, runs, error_log).Run();
}

}  // namespace qfx::bench
