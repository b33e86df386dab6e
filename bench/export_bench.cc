#include "export_bench.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "layout.h"
#include "runner.h"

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

bool StartsWith(const std::string& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::string start(text.size(), '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  return in && start == text;
}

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

}  // namespace

std::vector<Verdict> ExportBenchmarks(const std::string& qfx, const std::string& big_dir, int runs,
                                      const std::string& error_log) {
  std::vector<Verdict> rows;
  std::printf(
      "\n== export: qfx export of %d records with long descriptions, as JSON and as HTML, "
      "against qfx list of them\n",
      kBigRecords);
  Contender list = Qfx("qfx list", qfx, big_dir, {"list", kBigArea});

  // Once, checked: the binary exports, and the document holds the area.
  std::string json_path = big_dir + "/export.json";
  Contender json = Qfx("qfx export json", qfx, big_dir, {"export", "--format=json", kBigArea});
  Contender capture = json;
  capture.output = json_path;
  RunOnce(capture, error_log);
  if (!StartsWith(json_path, "{\n  \"format\": \"qfx-export\"")) {
    throw RunFailure("qfx export --format=json wrote no export document");
  }
  std::printf("  JSON document: %.1f MB\n", static_cast<double>(fs::file_size(json_path)) / 1e6);
  fs::remove(json_path);

  std::vector<Measured> m = Compare({json, list}, runs, error_log);
  rows.push_back(TimeRatio("export-json", m, 3));
  rows.push_back(MemoryRow("export-json-mem", m));

  std::string site = big_dir + "/export-site";
  fs::remove_all(site);
  Contender html = Qfx("qfx export html", qfx, big_dir,
                       {"export", "--format=html", "--output=" + site, kBigArea});
  RunOnce(html, error_log);
  std::string page = site + "/" + [] {
    std::string name = kBigArea;
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
  }() + ".html";
  if (!StartsWith(page, "<!DOCTYPE html>"))
    throw RunFailure("qfx export --format=html wrote no page");
  std::printf("  area page: %.1f MB\n", static_cast<double>(fs::file_size(page)) / 1e6);
  m = Compare({html, list}, runs, error_log);
  rows.push_back(TimeRatio("export-html", m, 4));
  rows.push_back(MemoryRow("export-html-mem", m));
  fs::remove_all(site);
  return rows;
}

}  // namespace qfx::bench
