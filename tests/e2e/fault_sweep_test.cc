// Runs each command once to count its file operations, then once per
// operation with that operation failing, and checks that the run stops
// with the right number and that no file is left in a mixed state.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/real_disk.h"
#include "store/file_entry.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/faulty_disk.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using board::Snapshot;

// Two areas with present, missing and unvalidated files, archives, upload
// lists and both configuration files.
void WriteSweepBoard(const std::string& dir) {
  board::WriteBoardFrame(dir,
                         {
                             {"GAMES", "Games", "FILES\\GAMES\\"},
                             {"UTILS", "Utilities", "FILES\\UTILS\\"},
                         },
                         2);
  // The text is 21 bytes, 9 for the first line and 12 for the second, each with its \r. The offset
  // and length set on DOOM.ZIP below must change with it.
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", "Old text\rSecond line\r");
  FileEntry doom = board::MakeEntry("DOOM.ZIP", 10, "Doom");
  doom.verbose_offset = 0;
  doom.verbose_length = 21;
  // GONE.TXT gets a record but no file under FILES/GAMES, so runs also meet an entry whose file is
  // missing.
  FileEntry gone = board::MakeEntry("GONE.TXT", 5, "Gone");
  FileEntry hidden = board::MakeEntry("HIDDEN.TXT", 7, "Hidden");
  hidden.flags.Remove(Flag::kValidated);
  board::WriteFile(dir + "/DIRS/GAMES.DIR", board::DirectoryBytes({doom, gone, hidden}));
  board::WriteFile(dir + "/DIRS/UTILS.DIR",
                   board::DirectoryBytes({board::MakeEntry("PK.ZIP", 3, "Packer")}));

  board::WriteFile(dir + "/FILES/GAMES/DOOM.ZIP",
                   archive::ZipWithDiz("Doom again\r\nNow in colour\r\n"));
  board::WriteFile(dir + "/FILES/GAMES/HIDDEN.TXT", "hidden file");
  board::WriteFile(dir + "/FILES/GAMES/NEW.ZIP", archive::ZipWithDiz("A new game\r\n"));
  board::WriteFile(dir + "/FILES/GAMES/NEW.TXT", "new text");
  // The list mixes four cases: NEW.ZIP and NEW.TXT are on disk without a record, MISSING.TXT has
  // neither file nor record, and DOOM.ZIP already has both.
  board::WriteFile(dir + "/FILES/GAMES/FILES.BBS",
                   "NEW.ZIP       A new game\r\nNEW.TXT       Notes\r\nMISSING.TXT   Not here\r\n"
                   "DOOM.ZIP      Doom replaced\r\n");
  board::WriteFile(dir + "/FILES/UTILS/PK.ZIP", archive::ZipWithDiz("Packer\r\n"));
  board::WriteFile(dir + "/FILES/UTILS/TOOL.TXT", "tool");
  board::WriteFile(dir + "/FILES/UTILS/FILES.BBS", "TOOL.TXT      A tool\r\n");
  board::WriteFile(dir + "/QFX-ADD.CFG", "GAMES /A 5 Alice\r\nUTILS 6 Bob\r\n");
  board::WriteFile(dir + "/QFX-LIST.CFG", "GAMES\r\nUTILS\r\n");
}

// Cuts a directory file into raw records of kSize bytes so that they can be compared one by one. A
// file missing from the snapshot gives an empty list, and bytes after the last whole record are
// not returned.
std::vector<std::string> Records(const Snapshot& files, const std::string& name) {
  std::vector<std::string> records;
  auto it = files.find(name);
  if (it == files.end()) return records;
  for (size_t at = 0; at + FileEntry::kSize <= it->second.size(); at += FileEntry::kSize) {
    records.push_back(it->second.substr(at, FileEntry::kSize));
  }
  return records;
}

// The number a fault must end the run with.
int ExpectedError(const DiskEvent& event, const Fault& fault) {
  switch (fault.kind) {
    case FaultKind::kOpenError: return fault.error;
    case FaultKind::kSizeError:
    case FaultKind::kReadError:
    case FaultKind::kShortRead: return kReadFault;
    case FaultKind::kWriteError:
    case FaultKind::kShortWrite: return kWriteFault;
    // A seek has no number of its own: it counts as part of the read or write it was made for, so
    // the operation decides.
    case FaultKind::kSeekError: return event.op == DiskOp::kRead ? kReadFault : kWriteFault;
    case FaultKind::kCloseError: return fault.error == 0 ? kAccessDenied : fault.error;
    case FaultKind::kRemoveError: return kAccessDenied;
    // Nothing found is no failure, so the run must end with 0.
    case FaultKind::kNotFound: return 0;
    case FaultKind::kSyncError: return kWriteFault;
    case FaultKind::kRenameError: return kAccessDenied;
  }
  return -1;
}

// The match is case-sensitive and needs a name before the extension: "A.ZIP" passes, ".ZIP" alone
// does not.
bool IsArchive(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".ZIP") == 0;
}

struct Outcome {
  int status;
  std::string output;
  Snapshot files;
};

// Holds one command's arguments, the board before and after an undisturbed run, and that run's log
// of operations. Every faulty run starts on a freshly written board, so an operation's place in
// the log also names it in the next run, as long as the command repeats the same operations up to
// there.
class FaultSweep {
 public:
  // The undisturbed run must end with 0, or before_, full_ and log_ are no measure for the faulty
  // ones. EXPECT is used because a fatal assertion cannot return from a constructor.
  explicit FaultSweep(std::vector<std::string> args) : args_(std::move(args)) {
    testkit::TempDir dir;
    WriteSweepBoard(dir.path());
    before_ = board::TakeSnapshot(dir.path());
    RealDisk real;
    FaultyDisk counting(real);
    testkit::RunResult run = testkit::RunInProcess(args_, dir.path(), counting);
    EXPECT_EQ(run.status, 0) << run.output;
    full_ = board::TakeSnapshot(dir.path());
    log_ = counting.log();
  }

  const std::vector<DiskEvent>& log() const { return log_; }

  // Ordinals count from 1. `fired` reports whether the run got as far as the chosen operation, and
  // the snapshot is taken before the temporary directory goes away.
  Outcome RunWith(int64_t ordinal, const Fault& fault, bool* fired) {
    testkit::TempDir dir;
    WriteSweepBoard(dir.path());
    RealDisk real;
    FaultyDisk faulty(real);
    faulty.FailAt(ordinal, fault);
    testkit::RunResult run = testkit::RunInProcess(args_, dir.path(), faulty);
    *fired = faulty.fired();
    return Outcome{run.status, run.output, board::TakeSnapshot(dir.path())};
  }

  // Whatever the fault, no file holds a mix of before and after.
  void CheckConsistent(const Outcome& outcome) const {
    for (const auto& [name, bytes] : before_) {
      bool tracked = name.find(".DIR") != std::string::npos || name == "DATA/VERBOSE.DAT" ||
                     name.find("FILES.BBS") != std::string::npos || name == "QFX-ANNOUNCE.TXT";
      // The files skipped here are those a command may change; the directories, lists and
      // VERBOSE.DAT have their own checks below.
      if (tracked) continue;
      auto it = outcome.files.find(name);
      ASSERT_TRUE(it != outcome.files.end()) << name << " was removed";
      EXPECT_EQ(it->second, bytes) << name << " changed";
    }
    for (const char* area : {"GAMES", "UTILS"}) {
      std::string dir_file = std::string("DIRS/") + area + ".DIR";
      std::vector<std::string> old_records = Records(before_, dir_file);
      std::vector<std::string> new_records = Records(full_, dir_file);
      std::vector<std::string> records = Records(outcome.files, dir_file);
      // These two bounds are fatal because the loop below indexes new_records by i without a check
      // of its own.
      ASSERT_GE(records.size(), old_records.size()) << dir_file << " lost a record";
      ASSERT_LE(records.size(), new_records.size()) << dir_file << " gained a record";
      for (size_t i = 0; i < records.size(); ++i) {
        // Each record is judged alone, since a stopped run may leave record 0 new and record 1
        // old. GAMES starts with three records, so a fourth has no old form and must equal the
        // full run's.
        bool as_before = i < old_records.size() && records[i] == old_records[i];
        EXPECT_TRUE(as_before || records[i] == new_records[i])
            << dir_file << " record " << i << " is mixed";
      }
      std::string list = std::string("FILES/") + area + "/FILES.BBS";
      // A list may disappear only once all its area's records are as the full run leaves them;
      // otherwise its remaining entries would be lost.
      if (before_.count(list) && !outcome.files.count(list)) {
        EXPECT_EQ(records, new_records) << list << " is gone before its import finished";
      }
    }
    const std::string& verbose = outcome.files.at("DATA/VERBOSE.DAT");
    const std::string& full_verbose = full_.at("DATA/VERBOSE.DAT");
    EXPECT_LE(verbose.size(), full_verbose.size());
    // A stopped run may have written less text than the full one, but what is there must be the
    // same bytes from the start.
    EXPECT_EQ(verbose, full_verbose.substr(0, verbose.size()))
        << "VERBOSE.DAT is not a prefix of the full run's";
  }

  // Returns the number of faults tried, so that a caller can tell a real sweep from one that found
  // almost nothing to fail.
  int Sweep(const std::string& label) {
    int tried = 0;
    for (size_t i = 0; i < log_.size(); ++i) {
      const DiskEvent& event = log_[i];
      // These operations get no fault but keep their place in the count, which is why the ordinal
      // is i + 1 and not a count of faults tried.
      if (event.op == DiskOp::kFind || event.op == DiskOp::kNativePath) continue;
      for (const Fault& fault : FaultsFor(event.op)) {
        SCOPED_TRACE(label + ": operation " + std::to_string(i + 1) + " " + Describe(event));
        bool fired = false;
        Outcome outcome = RunWith(static_cast<int64_t>(i + 1), fault, &fired);
        ++tried;
        EXPECT_TRUE(fired);
        if (IsArchive(event.path)) {
          // A damaged archive only means no description.
          EXPECT_EQ(outcome.status, 0) << outcome.output;
          // The records are not compared here: one written without its description may match
          // neither the old board nor the full run.
          continue;
        }
        if (event.op == DiskOp::kList && fault.error == kPathNotFound) {
          // An area directory that is not there holds no file to add.
          EXPECT_EQ(outcome.status, 0) << outcome.output;
          CheckConsistent(outcome);
          continue;
        }
        int expected = ExpectedError(event, fault);
        // A fault with expected number 0 belongs here too; if such a run ends with another status,
        // the comparison in the other branch fails.
        if (outcome.status == 0) {
          // The fault was absorbed (a short read the reader asked again
          // for): the run must then end as the full one.
          EXPECT_EQ(outcome.files, full_)
              << "a fault passed silently: " << static_cast<int>(fault.kind);
        } else {
          EXPECT_EQ(outcome.status, expected);
          char line[40];
          // The number is padded to three digits, so 5 gives "Runtime error 005 at ".
          std::snprintf(line, sizeof line, "Runtime error %03d at ", expected);
          size_t at = outcome.output.rfind("Runtime error ");
          EXPECT_NE(at, std::string::npos) << outcome.output;
          // Without the message there is no position to compare from, and compare would throw on
          // npos.
          if (at == std::string::npos) continue;
          EXPECT_EQ(outcome.output.compare(at, std::strlen(line), line), 0)
              << outcome.output.substr(at);
          // The message was found, so the output is longer than three characters and the
          // subtraction cannot wrap.
          EXPECT_EQ(outcome.output.substr(outcome.output.size() - 3), ".\r\n");
        }
        // Absorbed faults come through here as well as those that stopped the run.
        CheckConsistent(outcome);
      }
    }
    std::printf("[ sweep    ] %s: %d fault points tried over %zu operations\n", label.c_str(),
                tried, log_.size());
    return tried;
  }

 private:
  std::vector<std::string> args_;
  Snapshot before_;
  Snapshot full_;
  std::vector<DiskEvent> log_;
};

// The lower bound makes the test fail if the command stops early or does too little to be worth
// sweeping.
TEST(FaultSweepTest, AddFromConfiguration) { EXPECT_GT(FaultSweep({"add"}).Sweep("add"), 20); }

TEST(FaultSweepTest, AddFromArguments) {
  EXPECT_GT(FaultSweep({"add", "GAMES", "UTILS", "/a"}).Sweep("add GAMES UTILS /a"), 20);
}

TEST(FaultSweepTest, List) { EXPECT_GT(FaultSweep({"list", "/u"}).Sweep("list"), 10); }

TEST(FaultSweepTest, Refresh) {
  EXPECT_GT(FaultSweep({"refresh", "GAMES", "UTILS", "/a"}).Sweep("refresh GAMES UTILS /a"), 20);
}

// Quiet and without descriptions, refresh writes its records in runs.
TEST(FaultSweepTest, RefreshWritingInRuns) {
  EXPECT_GT(
      FaultSweep({"refresh", "GAMES", "UTILS", "/q", "/d"}).Sweep("refresh GAMES UTILS /q /d"), 10);
}

TEST(FaultSweepTest, Scan) { EXPECT_GT(FaultSweep({"scan", "/a"}).Sweep("scan /a"), 20); }

TEST(FaultSweepTest, Flag) {
  EXPECT_GT(FaultSweep({"flag", "+F", "-V", "GAMES", "UTILS"}).Sweep("flag"), 10);
}

// Quiet, flag writes its records in runs.
TEST(FaultSweepTest, FlagWritingInRuns) {
  EXPECT_GT(FaultSweep({"flag", "+F", "-V", "GAMES", "UTILS", "/q"}).Sweep("flag /q"), 10);
}

}  // namespace
}  // namespace qfx
