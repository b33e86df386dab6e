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

  // One buffer for every entry shown, so showing allocates nothing. The
  // line ends go through the console, the one place they are written, so
  // that a CR or LF byte inside a record's text stays text.
  static thread_local std::string text;
  console.EndLine();
  text.clear();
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
  console.Line(text);
  text.assign("    User #");
  AppendNumber(text, entry.uploader_number);
  text += ", ";
  text += entry.uploader_name;
  text += " on ";
  AppendDayText(text, entry.added_day);
  text += '/';
  AppendDayText(text, entry.end_day);
  console.Line(text);
  if (!entry.description.empty()) {
    console.Write("    ");
    console.Line(entry.description);
  }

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
