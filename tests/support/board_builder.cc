/*
 * Builds a small file board as real files under a test's folder and reads records back for checks.
 * The `...Bytes` functions encode structs into fixed-size records held in strings, and `WriteFile`
 * puts those strings on disk, while `Records`, `RecordCounts` and `LongText` go the other way
 * through `ReadFile`. The functions share no state but the folder itself. `WriteBoardFrame` has to
 * come before files are written into the board, as it makes the folders and `WriteFile` makes
 * none; `WriteSampleBoard` calls it, and `WriteSampleUploads` needs a board that already has
 * `FILES/GAMES`.
 */
#include "support/board_builder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "store/day_number.h"
#include "store/host_settings.h"
#include "store/text.h"
#include "support/archive_builder.h"

namespace qfx {
namespace board {

std::string HostSettingsBytes(const std::string& data_path, const std::string& dir_path,
                              uint8_t kb_per_point) {
  // Starting from zeros gives the record its full size and leaves every setting not written below
  // as zero bytes.
  std::string bytes(HostSettings::kRecordSize, '\0');
  auto* raw = reinterpret_cast<uint8_t*>(bytes.data());
  // Each path takes 81 bytes, a length byte and a room of 80; a longer path is cut to 80
  // characters.
  EncodeText(raw + HostSettings::kDataPathOffset, 80, data_path);
  EncodeText(raw + HostSettings::kDirPathOffset, 80, dir_path);
  raw[HostSettings::kKbPerPointOffset] = kb_per_point;
  return bytes;
}

// Records follow each other in the order given, with no header or separator, so an empty list
// gives an empty string.
std::string CatalogueBytes(const std::vector<AreaRecord>& areas) {
  std::string bytes;
  for (const AreaRecord& area : areas) {
    uint8_t record[AreaRecord::kRecordSize];
    EncodeAreaRecord(area, record);
    bytes.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return bytes;
}

std::string EntryBytes(const FileEntry& entry) {
  uint8_t record[FileEntry::kSize];
  EncodeFileEntry(entry, record);
  return std::string(reinterpret_cast<const char*>(record), sizeof record);
}

std::string DirectoryBytes(const std::vector<FileEntry>& entries) {
  std::string bytes;
  for (const FileEntry& entry : entries) bytes += EntryBytes(entry);
  return bytes;
}

// Gives a validated entry without a long description, which callers then adjust field by field.
// Points are whole kilobytes rounded down: 48211 bytes give 47, and 999 bytes give 0.
FileEntry MakeEntry(const std::string& name, int32_t size, const std::string& description) {
  FileEntry entry;
  entry.name = name;
  entry.flags.Add(Flag::kValidated);
  entry.description = description;
  entry.size = size;
  // A negative offset marks "no long description"; 0 would be a real position, the start of the
  // file.
  entry.verbose_offset = -1;
  entry.points = size / 1024;
  entry.added_day = DayFromDate(3, 22, 1994);
  entry.end_day = DayFromDate(12, 31, 1999);
  entry.file_day = DayFromDate(3, 1, 1994);
  entry.uploader_number = 1;
  entry.uploader_name = "Sysop";
  return entry;
}

std::vector<FileEntry> Records(const std::string& dir_file) {
  std::string bytes = ReadFile(dir_file);
  std::vector<FileEntry> entries;
  // Adding to `at` rather than subtracting from the unsigned size keeps a file shorter than one
  // record from wrapping round. A partial record at the end is ignored.
  for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize) {
    FileEntry entry;
    DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at), &entry);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Shows duplicates: a name stored twice counts 2. Names are compared exactly, and an absent name
// has no key.
std::map<std::string, int> RecordCounts(const std::string& dir_file) {
  std::map<std::string, int> counts;
  for (const FileEntry& entry : Records(dir_file)) ++counts[entry.name];
  return counts;
}

// A length that runs past the end of the file yields a shorter text, but an offset beyond the end
// makes `substr` throw.
std::string LongText(const std::string& dir, const FileEntry& entry) {
  if (entry.verbose_offset < 0) return "(none)";
  return ReadFile(dir + "/DATA/VERBOSE.DAT")
      .substr(static_cast<size_t>(entry.verbose_offset), entry.verbose_length);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so this one check catches a missing parent
  // folder too.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  // An empty file sets the fail bit on `text` here, which does no harm: `str()` still returns an
  // empty string.
  text << in.rdbuf();
  return text.str();
}

// `lstat` does not follow links, so a symlink counts as existing even when its target is gone.
// Folders count as well.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void WriteBoardFrame(const std::string& dir, const std::vector<AreaRecord>& areas,
                     uint8_t kb_per_point) {
  std::filesystem::create_directories(dir + "/DATA");
  std::filesystem::create_directories(dir + "/DIRS");
  for (const AreaRecord& area : areas) {
    std::string path = area.path;
    // The catalogue keeps the backslashes; only this copy is changed, so that `FILES\GAMES\`
    // becomes nested folders rather than one oddly named one.
    for (char& c : path) c = (c == '\\') ? '/' : c;
    std::filesystem::create_directories(dir + "/" + path);
  }
  WriteFile(dir + "/QF.DAT", HostSettingsBytes("DATA\\", "DIRS\\", kb_per_point));
  WriteFile(dir + "/DATA/FBASES.DAT", CatalogueBytes(areas));
}

// Writes records only: the files that the entries name are not created.
void WriteSampleBoard(const std::string& dir) {
  WriteBoardFrame(dir,
                  {
                      {"GAMES", "Games and Amusements", "FILES\\GAMES\\"},
                      {"UTILS", "Disk and File Utilities", "FILES\\UTILS\\"},
                      {"TEXTS", "Text Files and Magazines", "FILES\\TEXTS\\"},
                  },
                  2);

  // Long descriptions, each line ended by a carriage return.
  std::string verbose;
  // Takes the offset before appending, so it points at the text's first byte. The first text is 66
  // bytes long, so the offsets are 0 and 66. The returned entry merely carries offset and length.
  auto add_text = [&verbose](const std::string& text) {
    FileEntry place;
    place.verbose_offset = static_cast<int32_t>(verbose.size());
    place.verbose_length = static_cast<uint16_t>(text.size());
    verbose += text;
    return place;
  };
  FileEntry doom_text =
      add_text("DOOM v1.2 shareware episode\rThe first nine levels\r\rRequires a 386\r");
  FileEntry pk_text = add_text("PKZIP 2.04g - the archiver\rCompress, list and test\r");

  FileEntry doom = MakeEntry("DOOM12.ZIP", 2109342, "Doom shareware version 1.2");
  doom.verbose_offset = doom_text.verbose_offset;
  doom.verbose_length = doom_text.verbose_length;
  doom.downloads = 57;
  doom.flags.Add(Flag::kHatched);
  FileEntry tetris = MakeEntry("TETRIS.ARJ", 48211, "Falling blocks");
  tetris.flags.Add(Flag::kFree);
  FileEntry hidden = MakeEntry("NEWGAME.LZH", 123456, "Awaiting the sysop");
  // `MakeEntry` validates every entry, so an unvalidated one has to have the flag taken away.
  hidden.flags.Remove(Flag::kValidated);
  hidden.uploader_number = 42;
  hidden.uploader_name = "Jane Q Uploader";
  FileEntry gone = MakeEntry("OLDGAME.ARC", 999, "");
  gone.flags.Add(Flag::kOffline);
  gone.downloads = 1234;
  WriteFile(dir + "/DIRS/GAMES.DIR", DirectoryBytes({doom, tetris, hidden, gone}));

  FileEntry pkzip = MakeEntry("PKZ204G.ZIP", 202574, "PKZIP archiver");
  pkzip.verbose_offset = pk_text.verbose_offset;
  pkzip.verbose_length = pk_text.verbose_length;
  pkzip.flags.Add(Flag::kProtected);
  pkzip.flags.Add(Flag::kResume);
  FileEntry editor = MakeEntry("QEDIT.ZIP", 150000000, "A big editor");
  // Replaces the 146484 points that `MakeEntry` works out from the size.
  editor.points = 4321;
  WriteFile(dir + "/DIRS/UTILS.DIR", DirectoryBytes({pkzip, editor}));

  // An area without entries still gets its file: `Records` returns an empty list for it, but would
  // throw if it were missing.
  WriteFile(dir + "/DIRS/TEXTS.DIR", "");
  // Has to follow the last `add_text` call, or later texts would be missing from the file.
  WriteFile(dir + "/DATA/VERBOSE.DAT", verbose);
  WriteFile(dir + "/QFX-LIST.CFG", "GAMES\r\nUTILS\r\nTEXTS\r\n");
}

void WriteSampleUploads(const std::string& dir) {
  const std::string games = dir + "/FILES/GAMES/";
  WriteFile(games + "QUAKE.ZIP",
            archive::ZipBytes({archive::ZipFile("FILE_ID.DIZ",
                                                "QUAKE shareware v1.06\r\n"
                                                "Id Software's 3D shooter\r\n"
                                                "Four episodes, one to play\r\n"),
                               archive::ZipFile("README.TXT", "Have fun\r\n")}));
  WriteFile(games + "KEEN4.LZH",
            archive::LhaBytes({{"FILE_ID.DIZ", "Commander Keen 4\r\nSecret of the Oracle\r\n"}}));
  WriteFile(games + "ZORK1.ARC", archive::ArcBytes({{"FILE_ID.DIZ",
                                                     "ZORK I: The Great Underground Empire\r\n"
                                                     "Text adventure\r\n"}}));
  // `ArjPack` runs a real program on files on disk, so the member is first written to a folder of
  // its own, beside `GAMES` so that it doesn't mix with the uploads.
  const std::string stage = dir + "/FILES/STAGE";
  ::mkdir(stage.c_str(), 0755);
  WriteFile(stage + "/FILE_ID.DIZ", "DUKE NUKEM 3D v1.3d\r\nShareware episode\r\n");
  WriteFile(games + "DUKE3D.ARJ", archive::ArjPack(stage, {}, {"FILE_ID.DIZ"}));
  // The file goes first because `rmdir` removes only an empty folder.
  std::remove((stage + "/FILE_ID.DIZ").c_str());
  ::rmdir(stage.c_str());
  WriteFile(games + "CHEATS.TXT", "IDDQD\r\nIDKFA\r\n");

  // Describes the five uploads above and one name, `MISSING.ZIP`, for which no file is written.
  WriteFile(games + "FILES.BBS",
            "QUAKE.ZIP     Quake shareware 1.06\r\n"
            "KEEN4.LZH     Commander Keen 4\r\n"
            "ZORK1.ARC     Zork I\r\n"
            "DUKE3D.ARJ    Duke Nukem 3D shareware\r\n"
            "CHEATS.TXT    Cheat codes\r\n"
            "MISSING.ZIP   Listed but never uploaded\r\n");
  WriteFile(dir + "/QFX-ADD.CFG", "GAMES /A 7 Demo Uploader\r\nUTILS 7 Demo Uploader\r\n");
}

}  // namespace board
}  // namespace qfx
