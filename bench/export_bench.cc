/*
 * Measures qfx export against qfx list of the same area and, for a site, also against a program
 * that just writes and syncs the same files. ExportBenchmarks takes the big board first and then
 * the art board, through one ExportRows object. Each export is run once and the start of its
 * output checked before it is timed, so a broken export throws instead of giving a figure. Time
 * and memory verdicts collect in one vector, in the order they are measured.
 */
#include "export_bench.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "layout.h"
#include "runner.h"
#include "store/day_number.h"

namespace fs = std::filesystem;

namespace qfx::bench {

namespace {

Contender Qfx(const std::string& label, const std::string& qfx, const std::string& dir,
              std::vector<std::string> args) {
  Contender contender;
  contender.label = label;
  contender.argv.push_back(qfx);
  for (std::string& a : args) contender.argv.push_back(std::move(a));
  contender.working_dir = dir;
  return contender;
}

// Reads no more than the length of the text, so a large export costs nothing extra to check. A
// file that is missing or shorter than the text fails the read and gives false.
bool StartsWith(const std::string& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::string start(text.size(), '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  return in && start == text;
}

// Days from that date to today's.
int64_t NewDaysSince(int month, int day, int year) {
  // The result grows by one each day, so a window counted back from today keeps the same first day
  // whenever the benchmark runs. localtime_r counts months from 0 and years from 1900, hence the
  // corrections below. On 3 January 1995, 1 December 1994 would give 33.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return DayFromDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900) -
         DayFromDate(month, day, year);
}

std::string Lower(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}

// Judges the first contender alone; the second's peak is printed for comparison. The limit is
// strict and in KiB: 8,191 is met, while 8,192 is missed and prints as 8.00 MiB. The closing false
// marks the row as not skipped, so a miss counts in the summary.
Verdict MemoryRow(const std::string& name, const std::vector<Measured>& m) {
  long rss = m[0].PeakRssKib();
  char figure[160];
  std::snprintf(figure, sizeof figure, "%s peak RSS %.2f MiB, %s %.2f MiB (target < 8 MiB)",
                m[0].label.c_str(), static_cast<double>(rss) / 1024, m[1].label.c_str(),
                static_cast<double>(m[1].PeakRssKib()) / 1024);
  bool met = rss < 8 * 1024;
  std::printf("  memory: %s: %s\n", figure, met ? "met" : "MISSED");
  return {name, figure, met, false};
}

// What a site's files cost the disk alone: the same bytes written, each
// file synced before it is renamed into place, the directory synced once
// after, by a program that does nothing else.
Contender SyncFloor(const std::string& floor_program, const std::string& site,
                    const std::string& copy) {
  Contender floor;
  floor.label = "write+fdatasync";
  floor.argv = {floor_program, site, copy};
  return floor;
}

// The first contender against the one at `baseline`, with the first's
// slow twins after them.
std::vector<Measured> Against(const std::vector<Measured>& m, size_t baseline) {
  // Puts the chosen baseline at index 1, where MemoryRow reads it. With html, floor and list
  // measured in that order, baseline 2 gives html and list, and baseline 1 gives html and floor,
  // each followed by the twins.
  std::vector<Measured> pair{m[0], m[baseline]};
  for (const Measured& twin : m) {
    if (!twin.slow.empty()) pair.push_back(twin);
  }
  return pair;
}

// Keeps references to the caller's strings and a pointer to its vector, so all of them must
// outlive the object.
class ExportRows {
 public:
  ExportRows(const std::string& qfx, const std::string& floor_program, int runs,
             const std::string& error_log, std::vector<Verdict>* rows)
      : qfx_(qfx), floor_(floor_program), runs_(runs), log_(error_log), rows_(rows) {}

  // The JSON document and the text list on standard output, against list.
  void Stream(const std::string& board, const std::string& area, const std::string& prefix,
              const std::vector<std::string>& formats, double target) {
    Contender list = Qfx("qfx list", qfx_, board, {"list", area});
    for (const std::string& format : formats) {
      Contender run =
          Qfx("qfx export " + format, qfx_, board, {"export", "--format=" + format, area});
      // Only this copy writes to a file for the check; the timed run keeps its own output setting.
      Contender probe = run;
      probe.output = board + "/export." + format;
      RunOnce(probe, log_);
      // Any format other than json is checked as the text list, so a further format needs its own
      // opening here.
      const char* start = format == "json" ? "{\n  \"format\": \"qfx-export\"" : "File areas\r\n";
      if (!StartsWith(probe.output, start)) {
        throw RunFailure("qfx export --format=" + format + " wrote no " + format + " export");
      }
      std::printf("  %s export: %.1f MB\n", format.c_str(),
                  static_cast<double>(fs::file_size(probe.output)) / 1e6);
      fs::remove(probe.output);
      std::vector<Measured> m = Compare({run, list}, runs_, log_);
      rows_->push_back(TimeRatio(prefix + format, m, target));
      rows_->push_back(MemoryRow(prefix + format + "-mem", m));
    }
  }

  // The site with its pages, against list and against what syncing its
  // files costs by itself.
  void Site(const std::string& board, const std::string& area, const std::string& prefix,
            std::vector<std::string> options, double target, double floor_target) {
    std::string site = board + "/export-site";
    std::string copy = board + "/export-floor";
    // Clears what an interrupted run left behind, which would otherwise be counted among the
    // site's files below.
    fs::remove_all(site);
    fs::remove_all(copy);
    std::vector<std::string> args{"export", "--format=html", "--output=" + site};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(area);
    Contender html = Qfx("qfx export html", qfx_, board, args);
    // This run must come before the comparison, because the floor program takes the finished site
    // as its source.
    RunOnce(html, log_);
    std::string page = site + "/" + Lower(area) + ".html";
    if (!StartsWith(page, "<!DOCTYPE html>")) {
      throw RunFailure("qfx export --format=html wrote no page");
    }
    int files = 0;
    uintmax_t bytes = 0;
    for (const auto& item : fs::directory_iterator(site)) {
      ++files;
      bytes += item.file_size();
    }
    std::printf("  site: %d files, %.1f MB\n", files, static_cast<double>(bytes) / 1e6);
    Contender list = Qfx("qfx list", qfx_, board, {"list", area});
    // The order matters: the calls to Against below pick the floor as index 1 and the list as
    // index 2.
    std::vector<Measured> m = Compare({html, SyncFloor(floor_, site, copy), list}, runs_, log_);
    rows_->push_back(TimeRatio(prefix + "html", Against(m, 2), target));
    rows_->push_back(TimeRatio(prefix + "html-sync", Against(m, 1), floor_target));
    rows_->push_back(MemoryRow(prefix + "html-mem", Against(m, 2)));
    fs::remove_all(site);
    fs::remove_all(copy);
  }

 private:
  const std::string& qfx_;
  const std::string& floor_;
  int runs_;
  const std::string& log_;
  std::vector<Verdict>* rows_;
};

}  // namespace

std::vector<Verdict> ExportBenchmarks(const std::string& qfx, const std::string& data, int runs,
                                      const std::string& error_log) {
  std::vector<Verdict> rows;
  // The floor program is looked for beside the qfx binary, so BUILD/qfx leads to
  // BUILD/qfx-bench-sync.
  std::string floor_program = (fs::path(qfx).parent_path() / "qfx-bench-sync").string();
  ExportRows export_rows(qfx, floor_program, runs, error_log, &rows);
  std::printf(
      "\n== export: qfx export of %d records with long descriptions, as JSON and as a site, "
      "against qfx list of them\n",
      kBigRecords);
  export_rows.Stream(data + "/big", kBigArea, "export-", {"json"}, 3);
  export_rows.Site(data + "/big", kBigArea, "export-", {}, 4, 1.5);

  std::printf(
      "\n== export-art: qfx export of %d records whose every text is CP437 art in ANSI colours, "
      "as JSON, a text list and a site with links and new files, against qfx list of them\n",
      kArtRecords);
  std::string art = data + "/art";
  export_rows.Stream(art, kArtArea, "export-art-", {"json", "text"}, 2.5);
  // The new files from the board's last month, 1994-12.
  export_rows.Site(art, kArtArea, "export-art-",
                   {"--link-prefix=https://bbs.example/files/", "--title=The Art Board",
                    "--new-days=" + std::to_string(NewDaysSince(12, 1, 1994))},
                   3.5, 1.5);
  return rows;
}

}  // namespace qfx::bench
