/*
 * Builds a board on disk whose text store alternates stale and live texts, and reads back the text
 * each record points to. WritePackBoard fills one store for all areas, so record offsets are
 * positions in that shared file. RecordTexts follows them again and PackBoardTexts joins the
 * results in area and record order, so equal lists mean that the same names still lead to the same
 * texts.
 */
#include "support/pack_board.h"

#include <filesystem>

#include "store/area_catalogue.h"
#include "store/file_entry.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/entry_values.h"

namespace qfx {
namespace board {

void WritePackBoard(const std::string& dir, int areas, int records, int uploads) {
  for (const char* sub : {"/DATA", "/DIRS", "/FILES/OLD", "/FILES/NEW"})
    std::filesystem::create_directories(dir + sub);
  WriteFile(dir + "/QF.DAT", HostSettingsBytes("DATA\\", "DIRS\\", 1));
  std::vector<AreaRecord> catalogue;
  std::string store;
  for (int a = 0; a < areas; ++a) {
    std::string name = "AREA" + std::to_string(a);
    catalogue.push_back({name, "Area " + name, "FILES\\OLD\\"});
    std::vector<FileEntry> entries;
    for (int r = 0; r < records; ++r) {
      store += "stale " + std::to_string(r) + "\r";
      FileEntry e = MakeEntry("F" + std::to_string(r) + ".ZIP", r);
      std::string text = "Area " + name + " record " + std::to_string(r) + "\rsecond line\r";
      // Taken after the stale text is added and before the record's own: in area 0, record 0 gets
      // offset 8, behind "stale 0" and its CR, with length 32, and record 1 gets offset 48.
      e.verbose_offset = static_cast<int32_t>(store.size());
      e.verbose_length = static_cast<uint16_t>(text.size());
      store += text;
      entries.push_back(e);
    }
    WriteFile(dir + "/DIRS/" + name + ".DIR", DirectoryBytes(entries));
  }
  catalogue.push_back({"NEW", "New uploads", "FILES\\NEW\\"});
  WriteFile(dir + "/DATA/FBASES.DAT", CatalogueBytes(catalogue));
  WriteFile(dir + "/DATA/VERBOSE.DAT", store);
  WriteFile(dir + "/DIRS/NEW.DIR", "");
  std::string list;
  for (int i = 0; i < uploads; ++i) {
    std::string name = "N" + std::to_string(i) + ".ZIP";
    WriteFile(dir + "/FILES/NEW/" + name,
              archive::ZipWithDiz("Upload " + std::to_string(i) + "\r\n"));
    std::string line = name;
    // Pads the name so that the description starts at the 15th character: N0.ZIP gets eight
    // spaces.
    line.resize(14, ' ');
    list += line + "An upload\r\n";
  }
  // With no uploads there is no FILES.BBS at all, rather than an empty one.
  if (uploads > 0) WriteFile(dir + "/FILES/NEW/FILES.BBS", list);
}

std::vector<std::string> RecordTexts(const std::string& dir, const std::string& dir_file) {
  std::string store = ReadFile(dir + "/DATA/VERBOSE.DAT");
  std::string bytes = ReadFile(dir + "/DIRS/" + dir_file);
  std::vector<std::string> texts;
  for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize) {
    FileEntry e = DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    // The sign is tested before the cast to size_t, which would turn a negative offset into a huge
    // one. A text that ends exactly at the end of the store is inside.
    bool inside = e.verbose_offset >= 0 &&
                  static_cast<size_t>(e.verbose_offset) + e.verbose_length <= store.size();
    texts.push_back(e.name + " " +
                    (inside ? store.substr(static_cast<size_t>(e.verbose_offset), e.verbose_length)
                            : std::string("<outside>")));
  }
  return texts;
}

std::vector<std::string> PackBoardTexts(const std::string& dir, int areas) {
  std::vector<std::string> texts;
  for (int a = 0; a < areas; ++a) {
    std::vector<std::string> area = RecordTexts(dir, "AREA" + std::to_string(a) + ".DIR");
    texts.insert(texts.end(), area.begin(), area.end());
  }
  return texts;
}

}  // namespace board
}  // namespace qfx
