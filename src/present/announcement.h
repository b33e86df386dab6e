#ifndef QFX_PRESENT_ANNOUNCEMENT_H_
#define QFX_PRESENT_ANNOUNCEMENT_H_

#include <string>
#include <string_view>

#include "platform/disk.h"
#include "store/file_entry.h"
#include "store/verbose_store.h"

namespace qfx {

constexpr std::string_view kNewFilesTail = " has NEW file(s).";
constexpr std::string_view kRefreshedTail = " has been refreshed.";

// QFX-ANNOUNCE.TXT in the current directory: the files processed, area by
// area. Every operation opens the file, writes and closes it again.
class Announcement {
 public:
  static constexpr const char* kFileName = "QFX-ANNOUNCE.TXT";

  Announcement(DiskInterface& disk, VerboseStore& verbose) : disk_(disk), verbose_(verbose) {}

  // Creates the file anew with its header line.
  void StartAnnouncement();
  void OpenAnnouncementSection(std::string_view title, std::string_view tail);
  // Writes a validated entry and notes that one was written; the file is
  // opened first whatever the entry holds.
  void AnnounceEntry(const FileEntry& entry);
  void CloseAnnouncementSection();
  // Removes the file when no entry was written during the run, else syncs
  // it; either way the change is made durable.
  void DiscardEmptyAnnouncement();

  // The run state: an entry has been written.
  bool announcement_written() const { return announcement_written_; }

 private:
  void Append(const std::string& text);

  DiskInterface& disk_;
  VerboseStore& verbose_;
  bool announcement_written_ = false;
};

}  // namespace qfx

#endif
