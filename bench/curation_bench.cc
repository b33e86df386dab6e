/*
 * Times a qfx command that changes the big directory file in place against a shell copy and sync
 * of the same bytes. The public functions build the arguments, OnFreshBig adds a hook that puts
 * the pristine file back, and Measure does the runs. They all share that one directory file, so
 * each run relies on the hook before it.
 */
#include "curation_bench.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "layout.h"
#include "store/file_entry.h"

namespace fs = std::filesystem;

namespace qfx::bench {

namespace {

std::string Big(const std::string& data) { return data + "/big"; }
std::string Pristine(const std::string& data) { return data + "/pristine/BIG.DIR"; }

// A cp of the directory file made durable, as the command makes its change.
Contender CopyAndSync(const std::string& data) {
  Contender cp;
  cp.label = "cp of BIG.DIR + sync";
  std::string copy = data + "/BIG-COPY.DIR";
  cp.argv = {"sh", "-c", "cp " + Pristine(data) + " " + copy + " && sync " + copy};
  return cp;
}

Contender OnFreshBig(const std::string& label, const std::string& qfx, const std::string& data,
                     std::vector<std::string> args) {
  Contender run;
  run.label = label;
  run.argv.push_back(qfx);
  for (std::string& arg : args) run.argv.push_back(std::move(arg));
  run.working_dir = Big(data);
  // Without a fresh file a second remove would look for records already gone, and a second sort
  // would find them in order. The path is copied into the hook, which outlives this call.
  run.prepare = [data] { CopyFile(Pristine(data), Big(data) + "/DIRS/BIG.DIR"); };
  return run;
}

std::vector<Measured> Measure(const Contender& qfx_run, const std::string& data, int runs,
                              const std::string& log) {
  RunOnce(qfx_run, log);
  std::vector<Measured> m = Compare({qfx_run, CopyAndSync(data)}, runs, log);
  fs::remove(data + "/BIG-COPY.DIR");
  // The hook is called by hand so that the last timed run leaves no changed file to later
  // benchmarks.
  qfx_run.prepare();
  return m;
}

}  // namespace

std::vector<Measured> CompareRemove(const std::string& qfx, const std::string& data, int runs,
                                    const std::string& log) {
  std::ifstream in(Pristine(data), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Every 32nd record, so nearly every record after the first moves.
  std::vector<std::string> args{"remove", kBigArea};
  // The last name comes from record 999 * 32 = 31,968, so the file needs at least 31,969 whole
  // records. A file that cannot be opened reads as empty and fails at n = 0.
  for (size_t n = 0; n < 1000; ++n) {
    size_t at = n * 32 * FileEntry::kSize;
    if (at + FileEntry::kSize > bytes.size()) throw RunFailure("BIG.DIR is short of records");
    args.emplace_back(RecordName(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
  }
  return Measure(OnFreshBig("qfx remove of 1,000 records", qfx, data, std::move(args)), data, runs,
                 log);
}

std::vector<Measured> CompareSort(const std::string& qfx, const std::string& data, int runs,
                                  const std::string& log) {
  return Measure(OnFreshBig("qfx sort --reverse", qfx, data, {"sort", "--reverse", kBigArea}), data,
                 runs, log);
}

}  // namespace qfx::bench
