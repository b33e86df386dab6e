#ifndef QFX_STORE_REDO_JOURNAL_H_
#define QFX_STORE_REDO_JOURNAL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checked_file.h"
#include "platform/disk.h"
#include "platform/sha256.h"
#include "store/area_file_move.h"
#include "store/host_settings.h"

namespace qfx {

// A redo journal: changes to the board's own files, written whole and
// synced before the first of them is made. Each change gives the same
// result made once or twice, so a run that finds the journal makes them
// all again, whatever a crash left undone, and then removes it.
//
// A journal names no path. It says which of the board's fixed files each
// change is for (VERBOSE.DAT in data_path, or a directory file in dir_path
// by its exact entry name, a plain DOS name) and what to write there, and
// which files of the areas it renames or moves, by area and record name;
// anything else in it is refused before any file is touched. Its SHA-256
// tells a torn journal from a whole one; it is no key and needs to be none.

// A file a journal may change.
struct JournalFile {
  enum Kind : uint8_t {
    kVerboseStore = 1,  // VERBOSE.DAT in data_path
    kDirFile = 2,       // a directory file in dir_path, by `name`
  };
  Kind kind = kVerboseStore;
  std::string name;  // kDirFile only
  friend bool operator==(const JournalFile&, const JournalFile&) = default;
};

// data_path + "QFX-REDO.JNL".
std::string JournalPath(const HostSettings& settings);
// Where a journal's file is on the board.
std::string JournalFilePath(const HostSettings& settings, const JournalFile& file);
// Whether a name can be a directory file's in a journal: a plain 8.3 name
// ending in ".DIR" (any case), with no separator, drive, dot, wildcard or
// control byte before it.
bool IsJournalDirName(std::string_view name);

// The most bytes a file a journal changes may hold: what a text offset
// can address.
inline constexpr int64_t kJournalMostBytes = int64_t{1} << 31;

// A record's text place set, guarded: only while the record still has the
// name and the place the journal expected.
struct RecordTextChange {
  static constexpr size_t kNameField = 13;  // the record's length byte and 12 characters
  static constexpr size_t kEncodedSize = 1 + 4 + kNameField + 4 + 2 + 4 + 2;

  int32_t record = 0;  // counted from 0
  uint8_t name[kNameField] = {};
  int32_t old_offset = 0;
  uint16_t old_length = 0;
  int32_t new_offset = 0;
  uint16_t new_length = 0;

  // Its journal bytes, which begin with the change's kind byte.
  static RecordTextChange Decode(const uint8_t* encoded);

  enum class Outcome { kSet, kAlreadySet, kLeft };
  // Makes the change to a record's 150 bytes, or tells why it is not made.
  Outcome ApplyTo(uint8_t* record_bytes) const;
};

// What a journal does, in order: parts of one kind on one file each.
struct JournalPart {
  enum class Kind {
    kWrite,        // `length` bytes at `at`, from the journal at `source`
    kRecordTexts,  // `length` changes, ascending by record, from `source`
    kSetLength,    // the length set to `at` when it is still `length`
    kMoveFiles,    // `length` file moves read from `source`; no file of `files`
  };
  Kind kind = Kind::kWrite;
  size_t file = 0;  // in JournalPlan::files
  int64_t at = 0;
  int64_t length = 0;
  int64_t source = 0;
  int32_t first_record = 0;  // kRecordTexts
  int32_t last_record = 0;
  // kSetLength: made already, by a replay that stopped later; not again.
  bool made = false;
};

// A journal's file moves come before any other part: they are made all or
// none (see ApplyJournal).
struct JournalPlan {
  std::vector<JournalFile> files;
  std::vector<JournalPart> parts;
};

class JournalPlanner;

// Writes a journal: created anew in data_path, each change added in order,
// then Commit. Until then no change may be made; a journal not committed
// is removed when the writer goes.
class JournalWriter {
 public:
  JournalWriter(DiskInterface& disk, const HostSettings& settings);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // The file the changes that follow are for.
  void Select(const JournalFile& file);
  // Writes `length` bytes at `offset`, given by the Append calls that
  // follow, exactly that many.
  void BeginWrite(int64_t offset, int64_t length);
  void Append(const void* data, size_t n);
  void SetRecordText(const RecordTextChange& change);
  // Sets the length when it is still `expected`: bytes another program
  // appended since it was measured are never cut.
  void SetLengthIfStill(int64_t length, int64_t expected);
  // Renames or moves a file of an area, before any other change.
  void MoveFile(const AreaFileMove& move);
  // Ends the journal and syncs it, then marks it written whole and synced
  // and syncs that and its directory: from here on its changes may be made.
  const JournalPlan& Commit();
  File& file() { return journal_.file(); }
  const std::string& path() const { return journal_.path(); }

 private:
  void Put(const void* data, size_t n);
  void Flush();

  DiskInterface& disk_;
  CheckedFile journal_;
  std::vector<uint8_t> buffer_;
  Sha256 hash_;
  int64_t written_ = 0;  // bytes flushed
  uint32_t changes_ = 0;
  int64_t write_left_ = 0;
  JournalPlan plan_;
  std::unique_ptr<JournalPlanner> planner_;
  bool committed_ = false;
};

// What a journal found on the board says of itself.
struct JournalReading {
  enum class State {
    kNotWhole,  // never written whole and synced: nothing was changed by it
    kWhole,     // its changes are to be made (again)
    kRefused,   // damaged, or not one this qfx may carry out: touch nothing
  };
  State state = State::kNotWhole;
  JournalPlan plan;     // kWhole
  std::string refusal;  // kRefused: why, for people
};

// Reads and checks the whole journal; `path` names it in failures.
JournalReading ReadJournal(File& journal, const std::string& path);

struct JournalReplay {
  int64_t records_set = 0;
  // Changes not made because the record (or file) is no longer what the
  // journal expected: changed or removed by another program since.
  int64_t records_left = 0;
  // A file move that could not be made (a link, another file system): the
  // moves made before it were put back and the journal removed, no other
  // change made. Why, for people; "" when every change was made.
  std::string abandoned;
};

// Makes every change of a whole journal, each file locked while it is
// changed and synced before it is let go; a length set is noted in the
// journal (open for writing) as made, never to be made again. The journal
// stays; removing it is the caller's last step, but for one abandoned.
JournalReplay ApplyJournal(DiskInterface& disk, const HostSettings& settings, File& journal,
                           const std::string& journal_path, const JournalPlan& plan);

// Removes the journal and makes that durable.
void RemoveJournal(DiskInterface& disk, const HostSettings& settings);

}  // namespace qfx

#endif
