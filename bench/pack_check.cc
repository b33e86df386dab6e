/*
 * Builds the pack board and times two qfx commands, each against a cheaper reference command.
 * Writing fills pack/pristine, copies it over pack/board and leaves the STAMP for last. The pack
 * comparison changes the board, so pristine is copied back before each run and once more at the
 * end; the check comparison runs in the big board and restores nothing. Both put qfx first and the
 * reference second in the row, the order in which TimeRatio divides.
 */
#include "pack_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "layout.h"
#include "store/area_catalogue.h"
#include "store/file_entry.h"
#include "store/host_settings.h"

namespace fs = std::filesystem;

namespace qfx::bench {

namespace {

constexpr int kPackFiles = 10;
constexpr int kPackRecordsPerFile = 30000;
constexpr int kTextBytes = 166;  // 600,000 texts: 99.6 MB
// Must change together with the constants above or the text layout, since a matching stamp keeps
// the old board.
constexpr const char* kPackStamp = "pack 1 files=10 records=30000 text=166";

std::string Board(const std::string& data) { return data + "/pack/board"; }
std::string Pristine(const std::string& data) { return data + "/pack/pristine"; }

// A failed open is caught by the same test as a failed write, because writing to an unopened
// stream sets its error state.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw RunFailure("cannot write " + path);
}

// A file that cannot be opened reads as an empty string, so a missing STAMP counts as a mismatch
// and the board gets written.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pristine is flat: VERBOSE.DAT belongs in DATA, and whatever else lies there is taken for a
// directory file and goes to DIRS.
void RestorePackBoard(const std::string& data) {
  for (const auto& item : fs::directory_iterator(Pristine(data))) {
    std::string name = item.path().filename().string();
    std::string to = Board(data) + (name == "VERBOSE.DAT" ? "/DATA/" : "/DIRS/") + name;
    fs::copy_file(item.path(), to, fs::copy_options::overwrite_existing);
  }
  // A board at rest: the copy's writes would otherwise fall on the first
  // sync of the pack that follows.
  ::sync();
}

}  // namespace

void WritePackBoard(const std::string& data) {
  if (ReadBytes(data + "/pack/STAMP") == kPackStamp) return;
  std::printf("  writing the pack board (100 MB)\n");
  fs::remove_all(data + "/pack");
  for (const char* sub : {"/board/DATA", "/board/DIRS", "/board/FILES", "/pristine"})
    fs::create_directories(data + "/pack" + sub);
  HostSettings settings;
  std::string qf(HostSettings::kRecordSize, '\0');
  // Stores a string as a length byte followed by its characters, overwriting in place so that the
  // record keeps its size.
  auto put = [&](size_t at, const std::string& text) {
    qf[at] = static_cast<char>(text.size());
    qf.replace(at + 1, text.size(), text);
  };
  put(HostSettings::kDataPathOffset, "DATA\\");
  put(HostSettings::kDirPathOffset, "DIRS\\");
  qf[HostSettings::kKbPerPointOffset] = 1;
  WriteBytes(Board(data) + "/QF.DAT", qf);
  std::string catalogue;
  for (int f = 0; f < kPackFiles; ++f) {
    AreaRecord area{"AREA" + std::to_string(f), "Area", "FILES\\"};
    std::string raw(AreaRecord::kRecordSize, '\0');
    EncodeAreaRecord(area, reinterpret_cast<uint8_t*>(raw.data()));
    catalogue += raw;
  }
  WriteBytes(Board(data) + "/DATA/FBASES.DAT", catalogue);

  // Texts in the order the records were made, each followed by one that
  // a later refresh left unreferenced.
  int texts = kPackFiles * kPackRecordsPerFile * 2;
  std::string store;
  store.reserve(static_cast<size_t>(texts) * kTextBytes);
  // Each text is its line repeated while it fits, then dots, then a closing CR. The line has 35
  // bytes, so four copies make 140 and 26 bytes remain: 25 dots and the CR.
  for (int t = 0; t < texts; ++t) {
    char line[64];
    int n = std::snprintf(line, sizeof line, "Text %07d of the pack benchmark\r", t);
    std::string text;
    while (static_cast<int>(text.size()) + n <= kTextBytes)
      text.append(line, static_cast<size_t>(n));
    text.resize(static_cast<size_t>(kTextBytes), '.');
    text.back() = '\r';
    store += text;
  }
  WriteBytes(Pristine(data) + "/VERBOSE.DAT", store);
  for (int f = 0; f < kPackFiles; ++f) {
    std::string records;
    records.reserve(static_cast<size_t>(kPackRecordsPerFile) * FileEntry::kSize);
    for (int r = 0; r < kPackRecordsPerFile; ++r) {
      int n = f * kPackRecordsPerFile + r;
      FileEntry entry;
      char name[16];
      std::snprintf(name, sizeof name, "P%07d.ZIP", n);
      entry.name = name;
      entry.description = "A file of the pack benchmark";
      entry.size = 1000 + r;
      // Record n takes text 2n, which leaves the odd texts unreferenced. The last one, n =
      // 299,999, starts at 599,998 * 166 = 99,599,668, still within 32 bits.
      entry.verbose_offset = 2 * n * kTextBytes;
      entry.verbose_length = kTextBytes;
      entry.end_day = 2451544;
      entry.added_day = 2449434;
      entry.file_day = 2449434;
      entry.uploader_name = "Sysop";
      std::string raw(FileEntry::kSize, '\0');
      EncodeFileEntry(entry, reinterpret_cast<uint8_t*>(raw.data()));
      records += raw;
    }
    WriteBytes(Pristine(data) + "/AREA" + std::to_string(f) + ".DIR", records);
  }
  RestorePackBoard(data);
  // Written last, so a run that breaks off earlier leaves no stamp and the next one starts over.
  WriteBytes(data + "/pack/STAMP", kPackStamp);
}

std::vector<Measured> ComparePack(const std::string& qfx, const std::string& data, int runs,
                                  const std::string& log) {
  WritePackBoard(data);
  Contender pack;
  pack.label = "qfx pack";
  pack.argv = {qfx, "pack"};
  pack.working_dir = Board(data);
  pack.prepare = [data] { RestorePackBoard(data); };
  // One run outside the timing shows that pack really does the work: 300,000 referenced texts of
  // 166 bytes must remain, 49,800,000 bytes. The packed board needs no cleaning up here, as
  // prepare restores it before the next run.
  RunOnce(pack, log);
  struct stat st;
  if (::stat((Board(data) + "/DATA/VERBOSE.DAT").c_str(), &st) != 0 ||
      st.st_size != int64_t{kPackFiles} * kPackRecordsPerFile * kTextBytes)
    throw RunFailure("qfx pack did not leave half of VERBOSE.DAT");

  // A copy made durable, as the pack makes its changes.
  Contender cp;
  cp.label = "cp of the files + sync";
  std::string copy_to = data + "/pack/copy";
  fs::create_directories(copy_to);
  // The shell is needed to expand the wildcards and to chain the sync, which runs only if cp
  // succeeded.
  cp.argv = {"sh", "-c", "cp " + Pristine(data) + "/* " + copy_to + "/ && sync " + copy_to + "/*"};
  std::vector<Measured> m = Compare({pack, cp}, runs, log);
  fs::remove_all(copy_to);
  RestorePackBoard(data);
  return m;
}

std::vector<Measured> CompareCheck(const std::string& qfx, const std::string& data, int runs,
                                   const std::string& log) {
  Contender check;
  check.label = "qfx check";
  // check ends with 1 for what it finds (the uploads waiting in the area
  // have no record yet); both run under sh alike.
  check.argv = {"sh", "-c", "\"$0\" check " + std::string(kBigArea) + "; [ $? -le 1 ]", qfx};
  check.working_dir = data + "/big";
  // Check's floor: what it must read at least, the records as list reads
  // them and the names of the area's directory, unsorted.
  Contender floor;
  floor.label = "qfx list + ls -f";
  // With && a failing list fails the whole run instead of being hidden by ls.
  floor.argv = {"sh", "-c", "\"$0\" list " + std::string(kBigArea) + " && ls -f FILES/BIG", qfx};
  floor.working_dir = data + "/big";
  return Compare({check, floor}, runs, log);
}

}  // namespace qfx::bench
