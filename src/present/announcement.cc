/*
 * Builds the announcement text file step by step, reopening it for each step. StartAnnouncement
 * must come first, since it creates the file; sections and entries are then added at its end.
 * AnnounceEntry sets the flag by which DiscardEmptyAnnouncement, called last, keeps or removes the
 * file.
 */
#include "present/announcement.h"

#include "platform/checked_file.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run_error.h"
#include "present/entry_display.h"

namespace qfx {

namespace {

constexpr std::string_view kRule =
    "----------------------------------------------------------------------";

}  // namespace

void Announcement::StartAnnouncement() {
  CheckedFile file(disk_, kFileName, OpenMode::kCreate);
  std::string header = "QFX v0.42 processed these file(s).\r\n";
  file.Write(0, header.data(), header.size());
  file.Close();
}

void Announcement::Append(const std::string& text) {
  CheckedFile file(disk_, kFileName, OpenMode::kAppend);
  // The current size is the offset of the end, so earlier text stays untouched.
  if (!text.empty()) file.Write(file.Size(), text.data(), text.size());
  file.Close();
}

void Announcement::OpenAnnouncementSection(std::string_view title, std::string_view tail) {
  std::string text = "\r\n";
  text += title;
  text += tail;
  text += "\r\n";
  text += kRule;
  text += "\r\n\r\n";
  Append(text);
}

void Announcement::AnnounceEntry(const FileEntry& entry) {
  CheckedFile file(disk_, kFileName, OpenMode::kAppend);
  if (entry.flags.Has(Flag::kValidated)) {
    // Only a validated entry sets this. Headings and rules do not, so a file holding nothing else
    // is still removed at the end.
    announcement_written_ = true;
    std::string text;
    AppendPaddedName(text, entry.name);
    AppendNumber(text, entry.size, 8);
    text += " bytes   ";
    AppendDayText(text, entry.added_day);
    text += "\r\n";
    if (!entry.description.empty()) {
      text += entry.description;
      text += "\r\n";
    }
    // The verbose lines join the same string, so the whole entry goes out in one write after the
    // store has been read.
    verbose_.ReadVerboseLines(entry.verbose_offset, entry.verbose_length,
                              [&text](std::string_view line) {
                                text += "    ";
                                text += line;
                                text += "\r\n";
                              });
    text += "\r\n";
    file.Write(file.Size(), text.data(), text.size());
  }
  file.Close();
}

void Announcement::CloseAnnouncementSection() {
  std::string text(kRule);
  text += "\r\n\r\n";
  Append(text);
}

// Fail throws, so a removal that fails skips the directory sync. The file's own sync covers its
// contents; the directory's covers its name appearing or vanishing.
void Announcement::DiscardEmptyAnnouncement() {
  int error;
  if (announcement_written_) {
    CheckedFile file(disk_, kFileName, OpenMode::kAppend);
    file.Sync();
    file.Close();
  } else {
    error = disk_.Remove(kFileName);
    if (error != kDosOk) Fail(error, "delete", kFileName);
  }
  // Made or removed this run: either is durable before the run ends.
  error = disk_.SyncDirectory(kFileName);
  if (error != kDosOk) Fail(error, "sync", kFileName);
}

}  // namespace qfx
