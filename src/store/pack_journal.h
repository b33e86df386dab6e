#ifndef QFX_STORE_PACK_JOURNAL_H_
#define QFX_STORE_PACK_JOURNAL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/checked_file.h"
#include "platform/disk.h"
#include "store/host_settings.h"

namespace qfx {

// The journal of a pack: the set of renames that puts the new VERBOSE.DAT
// and directory files in place of the old ones. It is written, and synced,
// only once every new file is complete and synced; so a run that finds it
// can make the renames it lists, whichever of them a crash left undone.

struct PackRename {
  std::string from;      // the new file, beside the old one
  std::string to;        // the old file it replaces
  int64_t size = 0;      // the new file's length
  std::string checksum;  // of its content (Checksum64, hex)
};

// data_path + "QFX-PACK.JNL".
std::string PackJournalPath(const HostSettings& settings);
// The name a new file is written under, beside the one it replaces.
std::string PackNewPath(const std::string& path);
// Whether a name on disk is such a new file.
bool IsPackNewName(const std::string& name);

// The journal's bytes, ended by a SHA-256 of what comes before, so a torn
// journal is told from a whole one.
std::string EncodePackJournal(const std::vector<PackRename>& renames);
// The renames of a whole journal; nullopt for a torn or foreign one.
std::optional<std::vector<PackRename>> DecodePackJournal(const std::string& bytes);

// Makes durable the names in the directories of these files, each
// directory once.
void SyncDirectoriesOf(DiskInterface& disk, const std::vector<std::string>& paths);

// Creates the journal with the renames and syncs it and its directory;
// returns it open and locked, to be held until the renames are made.
CheckedFile WritePackJournal(DiskInterface& disk, const HostSettings& settings,
                             const std::vector<PackRename>& renames);
// Makes the renames, syncs the directories they lie in, then removes the
// journal and syncs its directory.
void CompletePackRenames(DiskInterface& disk, const HostSettings& settings,
                         const std::vector<PackRename>& renames);

enum class PackRecovery {
  kNone,       // no journal
  kFinished,   // every new file was whole: the renames are made
  kDiscarded,  // a torn journal, or new files that are not whole: the old files stay
};

// What every run does first: finishes the pack a crash interrupted, or
// discards it. A journal whose renames were begun but whose remaining new
// files are not whole can be neither; the run ends with 5 and says so.
PackRecovery RecoverInterruptedPack(DiskInterface& disk, const HostSettings& settings);

}  // namespace qfx

#endif
