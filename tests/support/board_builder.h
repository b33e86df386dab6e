#ifndef QFX_TESTS_SUPPORT_BOARD_BUILDER_H_
#define QFX_TESTS_SUPPORT_BOARD_BUILDER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "store/area_catalogue.h"
#include "store/file_entry.h"

namespace qfx {

// Writes board files with the record encoders, so fixtures are made by code
// rather than checked in as opaque binaries.
namespace board {

// QF.DAT of 6,144 bytes with the three fields this tool reads.
std::string HostSettingsBytes(const std::string& data_path, const std::string& dir_path,
                              uint8_t kb_per_point);
std::string CatalogueBytes(const std::vector<AreaRecord>& areas);
std::string EntryBytes(const FileEntry& entry);
std::string DirectoryBytes(const std::vector<FileEntry>& entries);

// A validated entry with plain values, for tests to adjust.
FileEntry MakeEntry(const std::string& name, int32_t size, const std::string& description = "");

// The records of a directory file, and the long description of one as
// the board in `dir` holds it in VERBOSE.DAT ("(none)" for none).
std::vector<FileEntry> Records(const std::string& dir_file);
// How many records of each name a directory file holds.
std::map<std::string, int> RecordCounts(const std::string& dir_file);
std::string LongText(const std::string& dir, const FileEntry& entry);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// The frame of a board in `dir` (made if missing): QF.DAT naming the data
// folder DATA and the directory-file folder DIRS, those two folders,
// DATA/FBASES.DAT holding `areas`, and each area's file directory (its
// path, relative to `dir`). No directory files and no VERBOSE.DAT.
void WriteBoardFrame(const std::string& dir, const std::vector<AreaRecord>& areas,
                     uint8_t kb_per_point);

// Writes a sample board into `dir` (made if missing): QF.DAT, FBASES.DAT
// with areas GAMES, UTILS and TEXTS, their .DIR files with records of all
// kinds, VERBOSE.DAT and QFX-LIST.CFG.
void WriteSampleBoard(const std::string& dir);

// Drops uploads into the sample board's GAMES area: archives of all four
// kinds with a FILE_ID.DIZ each (the ARJ made with Debian's arj), a plain
// text file, a FILES.BBS that lists them and one missing file, and a
// QFX-ADD.CFG naming GAMES with its uploader.
void WriteSampleUploads(const std::string& dir);

}  // namespace board
}  // namespace qfx

#endif
