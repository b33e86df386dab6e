/*
 * Runs the check command in process against a small board built in a temporary directory, and pins
 * its output and exit status. The fixture keeps areas and records in memory: a test alters those
 * fields, Write() turns them into catalogue and directory files, and Check() runs the command on
 * the result. A change to a field after Write() therefore does not reach the disk. The tests
 * expect status 0 for a sound board, 1 when problems are listed, 2 or more when a disk operation
 * ends the run, and 64 for an unknown option.
 */
#include "commands/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/faulty_disk.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::RunInProcess;
using testkit::RunResult;

constexpr char kText[] = "First line\rSecond\r";  // 18 bytes

// Two areas whose every record is sound: GAMES with a present file that
// has a text, one Offline record whose file is gone and an upload list;
// UTILS with one present file sharing that text.
class CheckTest : public ::testing::Test {
 public:
  // Besides the framework's call before a test, the table test calls this for each case, so it
  // must rebuild everything from nothing: leftover files, extra records or planted bytes would
  // leak into the next case.
  void SetUp() override {
    for (const auto& item : std::filesystem::directory_iterator(dir_.path()))
      std::filesystem::remove_all(item.path());
    games_tail_.clear();
    description_length_ = 0;
    dir_.MakeDir("DATA");
    dir_.MakeDir("DIRS");
    dir_.MakeDir("FILES/GAMES");
    dir_.MakeDir("FILES/UTILS");
    board::WriteFile(dir_ / "QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 1));
    areas_ = {{"GAMES", "Games", "FILES\\GAMES\\"}, {"UTILS", "Utilities", "FILES\\UTILS\\"}};
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", kText);
    FileEntry a = board::MakeEntry("A.ZIP", 3, "A game");
    a.verbose_offset = 0;
    a.verbose_length = 18;
    FileEntry gone = board::MakeEntry("GONE.ZIP", 9, "Gone");
    // No GONE.ZIP is written below, so this flag is what keeps the sound board free of a
    // missing-file problem.
    gone.flags.Add(Flag::kOffline);
    games_ = {a, gone};
    FileEntry c = board::MakeEntry("C.ZIP", 4, "A tool");
    // 11 + 7 = 18, so this text ends exactly at the end of the store, which the check must still
    // accept.
    c.verbose_offset = 11;  // "Second\r", inside A.ZIP's text
    c.verbose_length = 7;
    utils_ = {c};
    board::WriteFile(dir_ / "FILES/GAMES/A.ZIP", "aaa");
    // This file has no record in GAMES, yet the clean board must pass: the check does not report
    // it.
    board::WriteFile(dir_ / "FILES/GAMES/FILES.BBS", "");
    board::WriteFile(dir_ / "FILES/UTILS/C.ZIP", "cccc");
  }

  // Call this after the last change to the fields. It writes only the catalogue and the two
  // directory files, so files that a test adds or removes elsewhere stay as the test left them.
  void Write() {
    board::WriteFile(dir_ / "DATA/FBASES.DAT", board::CatalogueBytes(areas_));
    std::string games = board::DirectoryBytes(games_) + games_tail_;
    // Byte 14 of the file is the description length of record 0. It is patched after the records
    // are serialised; 0 means leave it alone, so a length of 0 cannot be planted this way.
    if (description_length_ > 0) games[14] = static_cast<char>(description_length_);
    board::WriteFile(dir_ / "DIRS/GAMES.DIR", games);
    board::WriteFile(dir_ / "DIRS/UTILS.DIR", board::DirectoryBytes(utils_));
  }

  RunResult Check(std::vector<std::string> args = {}) {
    args.insert(args.begin(), "check");
    return RunInProcess(args, dir_.path());
  }

  // The problem lines: what stands between the banner and the store's line.
  static std::string Problems(const RunResult& run) {
    std::string out = run.output;
    // The search runs from the end because a problem line can hold the same words: "text pointer
    // outside VERBOSE.DAT: offset 10" would be cut in half by a forward search. If a run stops
    // before the store's line, the whole output is returned and the comparison shows it.
    size_t store = out.rfind("VERBOSE.DAT: ");
    return store == std::string::npos ? out : out.substr(0, store);
  }

  // These fields are public because the planting lambdas reach them through a CheckTest&, and C++
  // would refuse protected access through the base type from a derived test class.
  testkit::TempDir dir_;
  std::vector<AreaRecord> areas_;
  std::vector<FileEntry> games_, utils_;
  std::string games_tail_;
  int description_length_ = 0;  // planted in record 0 of GAMES.DIR
};

TEST_F(CheckTest, ACleanBoardPasses) {
  Write();
  RunResult run = Check();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output,
            "VERBOSE.DAT: 18 bytes, 0% of the 2147483648 its offsets can address; "
            "0 bytes no record points to (qfx pack reclaims them)\r\n"
            "No problems found in 2 areas\r\n");
  // The two present files differ in name and in content ("aaa" and "cccc"), so the optional
  // comparisons find nothing either.
  EXPECT_EQ(Check({"--dupes", "--hash"}).status, 0);
  RunResult unknown = Check({"--bogus"});
  EXPECT_EQ(unknown.status, 64);
  EXPECT_NE(unknown.errors.find("--bogus"), std::string::npos);
}

TEST_F(CheckTest, EachPlantedFaultIsNamedExactly) {
  struct Case {
    const char* fault;
    // Runs between SetUp() and Write(), so it can alter the fields or touch files directly.
    std::function<void(CheckTest&)> plant;
    std::vector<std::string> args;
    // The exact problem lines expected; empty means that the board must pass with status 0.
    std::string lines;
  };
  // Each case plants one fault and expects no other line, so side effects must be avoided. In the
  // first, offset 10 plus length 18 ends at 28, past the 18 bytes held.
  const Case cases[] = {
      {"text past the store",
       [](CheckTest& t) { t.games_[0].verbose_offset = 10; },
       {},
       "GAMES: A.ZIP: text pointer outside VERBOSE.DAT: offset 10, length 18, VERBOSE.DAT "
       "holds 18 bytes\r\n"},
      {"negative offset",
       [](CheckTest& t) { t.games_[0].verbose_offset = -7; },
       {},
       "GAMES: A.ZIP: text offset -7 is negative (length 18)\r\n"},
      {"an empty text points anywhere",
       [](CheckTest& t) {
         t.games_[0].verbose_offset = -7;
         t.games_[0].verbose_length = 0;
         t.utils_[0].verbose_offset = 0;  // keeps A.ZIP's bytes in use
         t.utils_[0].verbose_length = 18;
       },
       {},
       ""},
      {"trailing fragment",
       [](CheckTest& t) { t.games_tail_ = std::string(10, 'x'); },
       {},
       "GAMES: trailing partial record of 10 bytes in DIRS\\GAMES.DIR\r\n"},
      {"length byte",
       [](CheckTest& t) { t.description_length_ = 70; },
       {},
       "GAMES: A.ZIP: description length byte 70 is larger than its field of 60\r\n"},
      {"day number",
       [](CheckTest& t) { t.games_[0].added_day = 0; },
       {},
       "GAMES: A.ZIP: added day number 0 is no date between 1980 and 2107\r\n"},
      {"day past 2107",
       [](CheckTest& t) { t.utils_[0].end_day = DayFromDate(1, 1, 2108); },
       {},
       "UTILS: C.ZIP: end day number 2490991 is no date between 1980 and 2107\r\n"},
      {"duplicate name",
       [](CheckTest& t) { t.games_.push_back(board::MakeEntry("a.zip", 3)); },
       {},
       "GAMES: a.zip: duplicate name, first in record 0 (this is record 2)\r\n"},
      {"unusable name",
       [](CheckTest& t) { t.games_.push_back(board::MakeEntry("", 3)); },
       {},
       "GAMES: record 2: the name is unusable: empty name\r\n"},
      {"missing, not Offline",
       [](CheckTest& t) { ::unlink((t.dir_ / "FILES/GAMES/A.ZIP").c_str()); },
       {},
       "GAMES: A.ZIP: file is missing but not flagged Offline\r\n"},
      {"file with no record",
       [](CheckTest& t) {
         // Only the first of these three files is reported; the other two pin the names that the
         // check passes over.
         board::WriteFile(t.dir_ / "FILES/GAMES/NEW.ZIP", "new");
         board::WriteFile(t.dir_ / "FILES/GAMES/FILE_ID.DIZ", "board file");
         board::WriteFile(t.dir_ / "FILES/GAMES/TWO WORDS", "unusable name");
       },
       {},
       "GAMES: NEW.ZIP: file has no record\r\n"},
      {"no directory file",
       [](CheckTest& t) {
         // The path is an existing directory, so only the absent TEXTS.DIR is reported.
         t.areas_.push_back({"TEXTS", "T", "FILES\\"});
       },
       {},
       "TEXTS: directory file DIRS\\TEXTS.DIR is missing\r\n"},
      {"no directory",
       [](CheckTest& t) { std::filesystem::remove_all(t.dir_ / "FILES/UTILS"); },
       {},
       "UTILS: directory FILES\\UTILS\\ does not exist\r\n"},
      {"unmapped drive",
       [](CheckTest& t) { t.areas_[1].path = "Q:\\FILES\\UTILS\\"; },
       {},
       "UTILS: drive Q: of Q:\\FILES\\UTILS\\ is not mapped (set QFX_DRIVE_Q)\r\n"},
      {"an area the catalogue lacks",
       [](CheckTest&) {},
       {"GAMES", "NOSUCH"},
       "NOSUCH: no such file area in the catalogue\r\n"},
      {"same name in two areas",
       [](CheckTest& t) {
         t.games_.push_back(board::MakeEntry("C.ZIP", 4));
         // The file must exist, or a missing-file line would join the expected one.
         board::WriteFile(t.dir_ / "FILES/GAMES/C.ZIP", "other");
       },
       {"--dupes"},
       "GAMES: C.ZIP: also in UTILS\r\n"},
      {"same content",
       [](CheckTest& t) {
         // GAMES comes first in the catalogue, so the later UTILS record is the one reported as
         // the copy.
         t.games_.push_back(board::MakeEntry("COPY.ZIP", 4));
         board::WriteFile(t.dir_ / "FILES/GAMES/COPY.ZIP", "cccc");
       },
       {"--hash"},
       "UTILS: C.ZIP: same content as GAMES: COPY.ZIP (SHA-256 "
       "b6fbd675f98e2abd22d4ed29fdc83150fedc48597e92dd1a7a24381d44a27451)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    SetUp();
    c.plant(*this);
    Write();
    RunResult run = Check(c.args);
    std::string problems = Problems(run);
    EXPECT_EQ(problems, c.lines);
    EXPECT_EQ(run.status, c.lines.empty() ? 0 : 1) << run.output;
  }
}

TEST_F(CheckTest, CountsUnreferencedBytesOfEveryDirectoryFileAndSaysHowMany) {
  // The store grows to 18 + 11 + 7 = 36 bytes, and "orphan\r" starts at 18 + 11 = 29.
  board::WriteFile(dir_ / "DATA/VERBOSE.DAT", std::string(kText) + "stale text\rorphan\r");
  FileEntry orphan = board::MakeEntry("O.ZIP", 1);
  orphan.verbose_offset = 29;  // "orphan\r", held by a file no area names
  orphan.verbose_length = 7;
  Write();
  // The catalogue does not name OLD.DIR, but its record still counts as a reference. Only the 11
  // bytes of "stale text\r" are left over; ignoring OLD.DIR would give 18.
  board::WriteFile(dir_ / "DIRS/OLD.DIR", board::DirectoryBytes({orphan}));
  RunResult run = Check();
  EXPECT_NE(run.output.find("VERBOSE.DAT: 36 bytes, 0% of the 2147483648 its offsets can "
                            "address; 11 bytes no record points to (qfx pack reclaims them)\r\n"
                            "No problems found in 2 areas\r\n"),
            std::string::npos)
      << run.output;
}

TEST_F(CheckTest, OnlyReadsSoAReadOnlyBoardIsChecked) {
  Write();
  for (const auto& item : std::filesystem::recursive_directory_iterator(dir_.path())) {
    // Directories keep their permissions, so the unlink below still works: removing a file needs
    // write access to its directory, not to the file.
    if (item.is_regular_file()) ::chmod(item.path().c_str(), 0444);
  }
  RunResult run = Check();
  EXPECT_EQ(run.status, 0) << run.output;
  ::unlink((dir_ / "DATA/VERBOSE.DAT").c_str());
  run = Check();
  // A store that cannot be opened ends the run with the error's number, distinct from the 1 of a
  // board with problems.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("Runtime error 002 at open DATA\\VERBOSE.DAT."), std::string::npos);
}

}  // namespace
}  // namespace qfx

namespace qfx {
namespace {

// Every disk operation of a check failing in turn: the run ends with the
// failure's number (a file that cannot be read) or goes on where a failed
// look only hides a file, and nothing on the board changes.
TEST_F(CheckTest, AFailureAtEveryOperationEndsTheRunAndChangesNothing) {
  Write();
  RealDisk real;
  int64_t operations = 0;
  {
    FaultyDisk disk(real);
    // This run without faults must succeed, since its operation count bounds the loop below. The
    // --hash option brings the reading of file contents into that count.
    ASSERT_EQ(RunInProcess({"check", "--hash"}, dir_.path(), disk).status, 0);
    operations = disk.count();
  }
  std::string before =
      board::ReadFile(dir_ / "DIRS/GAMES.DIR") + board::ReadFile(dir_ / "DATA/VERBOSE.DAT");
  for (int64_t i = 1; i <= operations; ++i) {
    FaultyDisk disk(real);
    // Operations are numbered from 1 while the log is indexed from 0, hence i - 1 below.
    disk.FailAt(i);
    RunResult run = RunInProcess({"check", "--hash"}, dir_.path(), disk);
    const DiskEvent& event = disk.log()[static_cast<size_t>(i - 1)];
    SCOPED_TRACE(Describe(event));
    if (event.op == DiskOp::kFind || event.op == DiskOp::kNativePath) {
      // A failed look may make a present file seem missing, so both 0 and 1 are accepted, but not
      // a runtime error.
      EXPECT_LE(run.status, 1);
    } else if (event.op == DiskOp::kList && run.status == 1) {
      // A listing that fails with 3 is a directory that is not there.
      EXPECT_NE(run.output.find("does not exist"), std::string::npos) << run.output;
    } else {
      EXPECT_GE(run.status, 2) << run.output;
      EXPECT_NE(run.output.find("Runtime error"), std::string::npos) << run.output;
    }
    // Compared after each failing run, so a partial write is caught at the operation that led to
    // it.
    EXPECT_EQ(board::ReadFile(dir_ / "DIRS/GAMES.DIR") + board::ReadFile(dir_ / "DATA/VERBOSE.DAT"),
              before);
  }
}

}  // namespace
}  // namespace qfx
