/*
 * Sets up a two-area board with clashing names, and turns such a board into one text that tests
 * can compare. WriteCurationBoard lays down the frame, then the directory files and the files they
 * list; CurationState reads the same GAMES and UTILS paths back. Descriptions and file contents
 * differ by area, so the text shows which of two same-named records or files is left after a
 * command.
 */
#include "support/curation_board.h"

#include <filesystem>
#include <map>

#include "support/board_builder.h"
#include "support/entry_values.h"

namespace qfx {
namespace board {

void WriteCurationBoard(const std::string& dir) {
  WriteBoardFrame(dir,
                  {{"GAMES", "Games and Amusements", "FILES\\GAMES\\"},
                   {"UTILS", "Disk Utilities", "FILES\\UTILS\\"}},
                  2);
  WriteFile(dir + "/DATA/VERBOSE.DAT", "Alpha text\r");
  FileEntry alpha = MakeEntry("ALPHA.ZIP", 5, "Alpha");
  // Offset 0 and length 11 cover the whole text written above: ten characters and the closing \r.
  alpha.verbose_offset = 0;
  alpha.verbose_length = 11;
  alpha.downloads = 7;
  WriteFile(dir + "/DIRS/GAMES.DIR",
            DirectoryBytes({alpha, MakeEntry("BETA.ZIP", 4, "Beta"),
                            MakeEntry("GONE.TXT", 9, "Gone"), MakeEntry("DUP.ZIP", 3, "New dup"),
                            MakeEntry("ONLYFILE.ZIP", 8, "Only file")}));
  WriteFile(dir + "/DIRS/UTILS.DIR", DirectoryBytes({MakeEntry("DUP.ZIP", 7, "Old dup")}));
  for (const char* name : {"ALPHA.ZIP", "BETA.ZIP", "DUP.ZIP", "ONLYFILE.ZIP"})
    WriteFile(dir + "/FILES/GAMES/" + name, std::string("games ") + name);
  WriteFile(dir + "/FILES/UTILS/DUP.ZIP", "utils DUP.ZIP");
  WriteFile(dir + "/FILES/UTILS/ONLYFILE.ZIP", "utils ONLYFILE.ZIP");
}

std::string CurationState(const std::string& dir) {
  std::string state;
  for (const char* area : {"GAMES", "UTILS"}) {
    state += std::string(area) + ":";
    std::string bytes = ReadFile(dir + "/DIRS/" + area + ".DIR");
    for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize) {
      FileEntry entry = DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at));
      state += " " + entry.name + "[" + std::to_string(entry.flags.bits()) + " " +
               entry.description + " " + std::to_string(entry.verbose_offset) + "]";
    }
    // The loop stops at the last whole record, so leftover bytes are reported here and a torn
    // write still shows.
    if (bytes.size() % FileEntry::kSize != 0) state += " +fragment";
    state += "\n  files:";
    // directory_iterator has no fixed order; the map sorts the names so that equal folders give
    // equal text. Records keep their order in the file.
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(dir + "/FILES/" + area)) {
      std::string name = item.path().filename().string();
      // Reading a link would give its target's bytes and make it look like a real copy.
      files[name] = item.is_symlink() ? "<link>" : ReadFile(item.path().string());
    }
    for (const auto& [name, content] : files) state += " " + name + "=" + content;
    state += "\n";
  }
  return state;
}

}  // namespace board
}  // namespace qfx
