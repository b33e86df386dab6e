/*
 * Renames one record and its file together by way of a redo journal. The words are checked first,
 * then the area's records and files under an exclusive lock, and nothing is changed until these
 * checks have passed. Both changes are then committed to the journal, the directory file is
 * closed, and the replay carries them out. The journal is removed here only once the replay has
 * abandoned nothing.
 */
#include "commands/rename.h"

#include <optional>
#include <string>

#include "commands/area.h"
#include "commands/command_words.h"
#include "commands/usage_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "store/area_files.h"
#include "store/dir_file.h"
#include "store/redo_journal.h"
#include "store/text.h"

namespace qfx {

namespace {

[[noreturn]] void Refuse(Session& session, const std::string& why) {
  session.run.diagnostics.Error("rename: " + why + "; nothing renamed");
  throw RunExit(1);
}

}  // namespace

// The dot must stand at index 1 to 8, so README.TXT, with its dot at 6, passes. README. fails on
// its empty ending, and A.B.C, whose ending B.C is three long, on the second dot.
bool IsDos83Name(std::string_view name) {
  if (RefusedNameReason(name) != nullptr) return false;
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return !name.empty() && name.size() <= 8;
  std::string_view ext = name.substr(dot + 1);
  return dot >= 1 && dot <= 8 && !ext.empty() && ext.size() <= 3 &&
         ext.find('.') == std::string_view::npos;
}

void RenameCommand(Session& session) {
  CommandWords words = ReadCommandWords(session, {});
  if (words.operands.size() != 3) UsageError(session, "give AREA, OLD and NEW, and nothing else");
  const std::string& old_word = words.operands[1];
  const std::string& new_word = words.operands[2];
  if (const char* why = RefusedNameReason(old_word)) UsageError(session, old_word + ": " + why);
  if (const char* why = RefusedNameReason(new_word)) UsageError(session, new_word + ": " + why);
  if (!IsDos83Name(new_word))
    UsageError(session,
               new_word + ": not a DOS name of up to 8 characters and a 3-character ending");
  std::string old_name = UpperCase(old_word);
  std::string new_name = UpperCase(new_word);
  // Compared upper-cased, so a change of case alone, readme.txt to README.TXT, counts as no
  // change.
  if (old_name == new_name) UsageError(session, new_word + " is the name the record has");
  std::optional<Area> area = FindNamedArea(session, words.operands[0], UnknownArea::kPassOver);
  if (!area) throw RunExit(1);
  std::string dir_name = area->name + ".DIR";
  if (!IsJournalDirName(dir_name)) Refuse(session, "area " + area->name + " has no plain DOS name");

  DiskInterface& disk = session.board.disk;
  // The lock is held until the journal is committed, so the slot found and the free new name still
  // hold when the write is planned.
  DirFile file(disk, area->dir_file_path, session.board.mode, LockKind::kExclusive);
  int32_t count = file.EntryCount();
  int32_t slot = file.FindEntrySlot(old_name);
  // FindEntrySlot answers with the entry count when no record has the name.
  if (slot == count) {
    file.Close();
    session.run.diagnostics.Warning("no record " + old_word + " in area " + area->name);
    throw RunExit(1);
  }
  FileEntry entry;
  file.ReadEntry(slot, &entry);
  // Built before entry.name is overwritten, since the closing message needs the old name.
  std::string subject = area->name + " " + entry.name;
  if (file.FindEntrySlot(new_name) < count)
    Refuse(session, subject + ": area " + area->name + " has a record " + new_name);
  if (disk.KindOf(JoinDosPath(area->full_path, new_name)) != EntryKind::kNone)
    Refuse(session, subject + ": area " + area->name + " has a file " + new_name);
  // A missing file is let through: the record is then renamed alone.
  EntryKind kind = disk.KindOf(JoinDosPath(area->full_path, entry.name));
  if (kind == EntryKind::kDirectory || kind == EntryKind::kOther)
    Refuse(session, subject + ": its file is no regular file");
  bool has_file = kind == EntryKind::kFile;

  JournalWriter journal(disk, session.board.settings);
  if (has_file) journal.MoveFile(AreaFileMove{area->name, entry.name, area->name, new_name});
  uint8_t bytes[FileEntry::kSize];
  entry.name = new_name;
  EncodeFileEntry(entry, bytes);
  journal.Select(JournalFile{JournalFile::kDirFile, dir_name});
  // Records lie end to end, so slot 3 begins at three times kSize. Widening before the
  // multiplication keeps a far slot from overflowing 32 bits.
  journal.BeginWrite(static_cast<int64_t>(slot) * static_cast<int64_t>(FileEntry::kSize),
                     sizeof bytes);
  journal.Append(bytes, sizeof bytes);
  const JournalPlan& plan = journal.Commit();
  // From here on the journal holds the rename; the replay locks anew.
  file.Close();
  JournalReplay replay =
      ApplyJournal(disk, session.board.settings, journal.file(), journal.path(), plan);
  if (!replay.abandoned.empty()) Refuse(session, replay.abandoned);
  RemoveJournal(disk, session.board.settings);
  Console& out = session.run.console;
  out.Write(subject);
  out.Write(": renamed to ");
  out.Write(new_name);
  if (!has_file) out.Write(" (its file is missing: the record alone)");
  out.EndLine();
}

}  // namespace qfx
