#include "present/entry_display.h"

namespace qfx {

std::string FlagWords(FlagSet flags) {
  static constexpr struct {
    Flag flag;
    const char* word;
  } kWords[] = {
      {Flag::kValidated, "Val "}, {Flag::kOffline, "Off "},   {Flag::kResume, "Res "},
      {Flag::kHatched, "Hat "},   {Flag::kProtected, "Pro "}, {Flag::kFree, "Free "},
  };
  std::string words;
  for (const auto& w : kWords) {
    if (flags.Has(w.flag)) words += w.word;
  }
  return words;
}

void AppendPaddedName(std::string& out, const std::string& name) {
  out += name;
  if (name.size() < 16) out.append(16 - name.size(), ' ');
}

void ShowEntry(const FileEntry& entry, DisplaySwitches switches, VerboseStore& verbose,
               Console& console) {
  if (!entry.flags.Has(Flag::kValidated) && !switches.show_unvalidated) return;

  // One buffer for every entry shown, so showing allocates nothing.
  static thread_local std::string text;
  text.assign("\r\n");
  AppendPaddedName(text, entry.name);
  AppendNumber(text, entry.size, 8);
  text += " bytes  ";
  AppendNumber(text, entry.points, 4);
  text += " pts  ";
  AppendNumber(text, entry.downloads);
  text += " dl'ed  ";
  AppendDayText(text, entry.file_day);
  text += "  ";
  if (switches.show_flags) text += FlagWords(entry.flags);
  text += "\r\n    User #";
  AppendNumber(text, entry.uploader_number);
  text += ", ";
  text += entry.uploader_name;
  text += " on ";
  AppendDayText(text, entry.added_day);
  text += '/';
  AppendDayText(text, entry.end_day);
  text += "\r\n";
  if (!entry.description.empty()) {
    text += "    ";
    text += entry.description;
    text += "\r\n";
  }
  console.Write(text);

  // The lines above are out before the store is read: a text that cannot
  // be read ends the run after them.
  ForEachVerboseLine(verbose.ReadVerboseText(entry.verbose_offset, entry.verbose_length),
                     [&console](std::string_view line) {
                       console.Write("    ");
                       console.Write(line);
                       console.EndLine();
                     });
}

}  // namespace qfx
