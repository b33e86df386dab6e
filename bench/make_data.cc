// Writes the benchmark boards: qfx-bench-data DIR
//
// Everything is made by code (record encoders, libarchive's writer) from a
// fixed seed, so every machine benchmarks the same bytes. A STAMP that
// matches skips the slow part.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "export_bench.h"
#include "layout.h"
#include "platform/ascii.h"
#include "random_text.h"
#include "scan_bench.h"
#include "store/day_number.h"
#include "support/board_builder.h"

namespace fs = std::filesystem;

namespace qfx::bench {
namespace {

std::string Filler(Random& random, int size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  // 32 plus 0 to 94 gives the printable ASCII characters, space to '~'. Each byte costs one draw,
  // so a change of size also shifts what the caller draws next.
  for (char& c : bytes) c = static_cast<char>(' ' + random.Next() % 95);
  return bytes;
}

// The board files every benchmark board shares.
void WriteBoardBase(const std::string& dir, const std::vector<AreaRecord>& areas) {
  // The empty entry makes the board directory itself. Directories that exist already are no error.
  for (const char* sub : {"", "/DATA", "/DIRS", "/FILES"}) fs::create_directories(dir + sub);
  board::WriteFile(dir + "/QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
  board::WriteFile(dir + "/DATA/FBASES.DAT", board::CatalogueBytes(areas));
  for (const AreaRecord& area : areas) {
    // The catalogue keeps the DOS form with backslashes; only this copy is turned round to make
    // the directory on disk, so "FILES\BIG\" becomes "FILES/BIG/".
    std::string path = area.path;
    for (char& c : path) c = c == '\\' ? '/' : c;
    fs::create_directories(dir + "/" + path);
  }
}

std::string RecordName(int n) {
  static constexpr const char* kStems[] = {"UTL", "GAM", "TXT", "GFX", "SND", "DEV", "COM", "WIN"};
  static constexpr const char* kExtensions[] = {"ZIP", "ZIP", "ZIP", "ARJ",
                                                "LZH", "EXE", "ZIP", "TXT"};
  char name[32];
  // The name depends on n alone, so the FILES.BBS loops can work out a record's name again without
  // a lookup. For n = 35 the stem is 35 % 8 = 3 and the extension (35 / 8) % 8 = 4, giving
  // GFX00035.LZH. The number keeps names distinct, and they fit the 8.3 form up to 99999.
  std::snprintf(name, sizeof name, "%s%05d.%s", kStems[n % 8], n, kExtensions[(n / 8) % 8]);
  return name;
}

std::string NewUploadName(int n) {
  char name[32];
  // NEW is not among the stems of RecordName, so an upload can never share a name with a record.
  std::snprintf(name, sizeof name, "NEW%05d.ZIP", n);
  return name;
}

// A FILES.BBS line: the name in columns 1 to 12, the description from 15.
std::string BbsLine(const std::string& name, const std::string& description) {
  std::string line = name;
  // resize pads a short name and would cut one longer than 14. "ONE.TXT" gets 7 spaces and
  // "NEW00003.ZIP" gets 2, so both descriptions start in column 15.
  line.resize(14, ' ');
  return line + description + "\r\n";
}

// Area BIG: records with filled descriptions and long descriptions of
// several 40-60 character lines, one small file per record, and the
// FILES.BBS whose lines replace and append records.
void WriteBigBoard(const std::string& data) {
  std::string dir = data + "/big";
  WriteBoardBase(dir, {{kBigArea, "All Sorts of Files", "FILES\\BIG\\"}});
  Random random(1994);
  static constexpr const char* kUploaders[] = {"Sysop",         "Jane Q Uploader", "Tom Breckin",
                                               "Ada Mulgrew",   "Lars Ostvik",     "Peg Ormsby",
                                               "Ivo Castellan", "Ruth Anhalt"};

  std::string verbose;
  std::string records;
  records.reserve(static_cast<size_t>(kBigRecords) * FileEntry::kSize);
  for (int n = 0; n < kBigRecords; ++n) {
    FileEntry entry =
        board::MakeEntry(RecordName(n), random.Between(2000, 3000000), Sentence(random, 45, 60));
    FillRecord(random, kUploaders, &entry);

    int lines = random.Between(3, 8);
    std::string text;
    for (int i = 0; i < lines; ++i) text += Sentence(random, 40, 60) + "\r";
    entry.verbose_offset = static_cast<int32_t>(verbose.size());
    entry.verbose_length = static_cast<uint16_t>(text.size());
    verbose += text;
    records += board::EntryBytes(entry);

    WriteRaw(dir + "/FILES/BIG/" + entry.name, Filler(random, random.Between(64, 1087)));
  }
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", verbose);
  board::WriteFile(dir + "/DIRS/BIG.DIR", records);
  board::WriteFile(data + "/pristine/BIG.DIR", records);

  // Replaced records are spread over the whole area, the last one included.
  std::string bbs;
  int replacing = 0;
  int adding = 0;
  for (int line = 0; line < kBbsLines; ++line) {
    std::string name;
    if (line % 2 == 0 && replacing < kBbsReplacing) {
      ++replacing;
      name = RecordName(
          static_cast<int>(static_cast<int64_t>(replacing) * kBigRecords / kBbsReplacing) - 1);
    } else {
      name = NewUploadName(adding++);
      WriteRaw(dir + "/FILES/BIG/" + name, Filler(random, random.Between(200, 4000)));
    }
    bbs += BbsLine(name, Sentence(random, 30, 60));
  }
  board::WriteFile(data + "/pristine/BIG-FILES.BBS", bbs);
}

// Area SMALL of `records` records with short descriptions and no long
// ones, so the work per record is what is measured. Every record's file is
// there, written after its record: each record holds a stale size, date or
// download count, so a first refresh rewrites it and a second finds it up
// to date. The add board beside it holds the same records and only the
// files its FILES.BBS names: half replace records among the last 1,000,
// half are new uploads.
void WriteSmallBoards(const std::string& data, const std::string& name, int records) {
  std::string dir = data + "/" + name;
  std::string add_dir = dir + "-add";
  for (const std::string& board : {dir, add_dir}) {
    WriteBoardBase(board, {{kSmallArea, "Small Records", "FILES\\SMALL\\"}});
    board::WriteFile(board + "/DATA/VERBOSE.DAT", "");
  }
  std::string upper = name;
  // Works for the letters a to z only; a digit or a dash in the board name would turn into some
  // other character.
  for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
  // Seeding with the record count gives boards of different sizes different contents.
  Random random(static_cast<uint64_t>(records));

  std::string bytes;
  bytes.reserve(static_cast<size_t>(records) * FileEntry::kSize);
  std::vector<int> sizes;
  for (int n = 0; n < records; ++n) {
    int size = random.Between(64, 1087);
    FileEntry entry =
        board::MakeEntry(RecordName(n), size + (n % 3 == 0 ? 17 : 0), Sentence(random, 8, 20));
    entry.downloads = random.Between(1, 900);
    entry.uploader_number = random.Between(1, 400);
    entry.file_day =
        DayFromDate(random.Between(1, 12), random.Between(1, 28), random.Between(1989, 1994));
    entry.added_day = entry.file_day + random.Between(0, 90);
    bytes += board::EntryBytes(entry);
    WriteRaw(dir + "/FILES/SMALL/" + entry.name, Filler(random, size));
    // The true size is kept, not the one in the record, so that the add board's copy of a replaced
    // file is as long as the one here.
    sizes.push_back(size);
  }
  for (const std::string& board : {dir, add_dir})
    board::WriteFile(board + "/DIRS/SMALL.DIR", bytes);
  board::WriteFile(data + "/pristine/" + upper + ".DIR", bytes);

  std::string bbs;
  int replacing = 0;
  int adding = 0;
  // The replaced records come from the last kBbsLines ones, or from the whole area when it is
  // smaller than that.
  int first_replaced = records > kBbsLines ? records - kBbsLines : 0;
  for (int line = 0; line < kBbsLines; ++line) {
    std::string file;
    int size;
    if (line % 2 == 0 && replacing < kBbsReplacing && first_replaced + 2 * replacing < records) {
      int n = first_replaced + 2 * replacing++;
      file = RecordName(n);
      size = sizes[static_cast<size_t>(n)];
    } else {
      file = NewUploadName(adding++);
      size = random.Between(200, 4000);
    }
    WriteRaw(add_dir + "/FILES/SMALL/" + file, Filler(random, size));
    bbs += BbsLine(file, Sentence(random, 8, 20));
  }
  board::WriteFile(data + "/pristine/" + upper + "-FILES.BBS", bbs);
}

// Owns one libarchive writer: open in the constructor, Add each member in the order wanted, then
// Close. Close is a separate step because a destructor cannot report that finishing the archive
// failed. Copying is off, as two owners would free the same handle.
class ZipWriter {
 public:
  explicit ZipWriter(const std::string& path) : archive_(archive_write_new()) {
    if (archive_write_set_format_zip(archive_) != ARCHIVE_OK ||
        archive_write_open_filename(archive_, path.c_str()) != ARCHIVE_OK) {
      throw std::runtime_error("cannot write " + path + ": " + archive_error_string(archive_));
    }
  }
  ~ZipWriter() { archive_write_free(archive_); }
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  void Add(const std::string& name, const std::string& bytes) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // The size has to be known before the header is written, and the data that follows must be
    // exactly that long.
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    // A fixed time keeps the clock out of the archive's bytes.
    archive_entry_set_mtime(entry, 764294400, 0);  // 03-22-1994
    bool ok = archive_write_header(archive_, entry) == ARCHIVE_OK &&
              archive_write_data(archive_, bytes.data(), bytes.size()) ==
                  static_cast<la_ssize_t>(bytes.size());
    // Freed before the check, so that the throwing path releases the entry too.
    archive_entry_free(entry);
    if (!ok)
      throw std::runtime_error(std::string("zip member ") + name + ": " +
                               archive_error_string(archive_));
  }
  void Close() {
    if (archive_write_close(archive_) != ARCHIVE_OK)
      throw std::runtime_error("cannot finish a zip archive");
  }

 private:
  archive* archive_;
};

std::string DizText(Random& random) {
  std::string text;
  int lines = random.Between(4, 10);
  // Lines end in CR LF here, unlike the long descriptions of area BIG, which use a bare CR.
  for (int i = 0; i < lines; ++i) text += Sentence(random, 25, 45) + "\r\n";
  return text;
}

// Area UPLOADS: an empty directory file and 500 ZIP uploads, each with a
// FILE_ID.DIZ among other members, listed in FILES.BBS.
void WriteZipBoard(const std::string& data) {
  std::string dir = data + "/zips";
  WriteBoardBase(dir, {{kZipArea, "New Uploads", "FILES\\UPLOADS\\"}});
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", "");
  board::WriteFile(dir + "/DIRS/UPLOADS.DIR", "");
  board::WriteFile(data + "/pristine/UPLOADS-VERBOSE.DAT", "");
  board::WriteFile(data + "/pristine/UPLOADS.DIR", "");
  Random random(1980);
  std::string bbs;
  for (int n = 0; n < kZipUploads; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "UPL%05d.ZIP", n);
    std::string readme;
    // A new limit is drawn on every pass, so the number of draws depends on how long the text
    // grows. It ends with at least 1000 bytes and at most 4071: 3999 plus one line of 72.
    while (readme.size() < static_cast<size_t>(random.Between(1000, 4000)))
      readme += Sentence(random, 40, 70) + "\r\n";
    std::string program = Filler(random, random.Between(8000, 32000));
    std::string diz = DizText(random);

    ZipWriter zip(dir + "/FILES/UPLOADS/" + name);
    // FILE_ID.DIZ first, between or last, as uploaders pack it.
    if (n % 3 == 0) zip.Add("FILE_ID.DIZ", diz);
    zip.Add("README.TXT", readme);
    if (n % 3 == 1) zip.Add("FILE_ID.DIZ", diz);
    zip.Add("PROGRAM.EXE", program);
    if (n % 3 == 2) zip.Add("FILE_ID.DIZ", diz);
    zip.Close();
    bbs += BbsLine(name, Sentence(random, 30, 60));
  }
  board::WriteFile(data + "/pristine/UPLOADS-FILES.BBS", bbs);
}

// Area HASHES: files of one size, so check --hash reads every one. Each
// differs in its first bytes and is sparse past them; all are stamped a
// day ago, old enough for the hash cache to keep.
void WriteHashBoard(const std::string& data) {
  std::string dir = data + "/hashes";
  std::string stamp = dir + "/HASH-STAMP";
  if (board::FileExists(stamp)) return;
  fs::remove_all(dir);
  WriteBoardBase(dir, {{kHashArea, "Files of one size", "FILES\\HASHES\\"}});
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", "");
  std::vector<FileEntry> records;
  time_t day_ago = ::time(nullptr) - 86400;
  struct timespec times[2] = {{day_ago, 0}, {day_ago, 0}};
  for (int n = 0; n < kHashFiles; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "H%05d.BIN", n);
    std::string path = dir + "/FILES/HASHES/" + name;
    WriteRaw(path, std::string(name) + " of the hash benchmark");
    fs::resize_file(path, static_cast<uintmax_t>(kHashFileBytes));
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    records.push_back(board::MakeEntry(name, kHashFileBytes));
  }
  board::WriteFile(dir + "/DIRS/HASHES.DIR", board::DirectoryBytes(records));
  board::WriteFile(stamp, "");
}

int Main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qfx-bench-data DIR\n");
    return 2;
  }
  std::string data = argv[1];
  fs::create_directories(data);
  WriteScanBoard(data);
  WriteArtBoard(data);
  WriteHashBoard(data);
  std::string stamp_path = data + "/STAMP";
  if (board::FileExists(stamp_path) && board::ReadFile(stamp_path) == std::string(kStamp) + "\n")
    return 0;

  std::fprintf(stderr, "qfx-bench-data: writing the benchmark boards under %s\n", data.c_str());
  fs::remove(stamp_path);
  for (const char* sub : {"big", "zips", "small", "small-add", "tiny", "tiny-add", "pristine"})
    fs::remove_all(data + "/" + sub);
  fs::create_directories(data + "/pristine");
  WriteBigBoard(data);
  WriteZipBoard(data);
  WriteSmallBoards(data, "small", kSmallRecords);
  WriteSmallBoards(data, "tiny", kTinyRecords);
  board::WriteFile(stamp_path, std::string(kStamp) + "\n");
  return 0;
}

}  // namespace
}  // namespace qfx::bench

int main(int argc, char** argv) {
  // File system errors and the exceptions thrown above all end here with status 1; wrong usage
  // returns 2.
  try {
    return qfx::bench::Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qfx-bench-data: %s\n", error.what());
    return 1;
  }
}
