/*
 * Runs the program in process against boards written to temporary directories, and compares exit
 * status, output and standard error with expected text. A test fills a TempDir, often through
 * WriteSmallBoard, passes it to RunInProcess with the arguments, and inspects the RunResult. Tests
 * that watch or disturb file access pass their own disk as well. SmallBoardListing spells out the
 * listing of the records WriteSmallBoard makes, so the two must change together.
 */
#include "app/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/faulty_disk.h"
#include "support/forwarding_disk.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::kBanner;
using testkit::kUsage;
using testkit::RunInProcess;
using testkit::RunResult;
using testkit::TempDir;

// QF.DAT and a catalogue with one area holding a validated and an
// unvalidated record.
void WriteSmallBoard(const TempDir& dir) {
  board::WriteFile(dir / "QF.DAT", board::HostSettingsBytes("", "", 1));
  board::WriteFile(dir / "FBASES.DAT", board::CatalogueBytes({{"GAMES", "Games", "FILES\\"}}));
  FileEntry shown = board::MakeEntry("SHOWN.ZIP", 2048, "Seen always");
  FileEntry hidden = board::MakeEntry("HIDDEN.ZIP", 1024, "Seen with /u");
  // MakeEntry's records come out validated; taking the flag away is what keeps HIDDEN.ZIP out of a
  // listing without /u.
  hidden.flags.Remove(Flag::kValidated);
  board::WriteFile(dir / "GAMES.DIR", board::DirectoryBytes({shown, hidden}));
}

TEST(RunQfxTest, NoArgumentsShowsTheUsageAndOpensNothing) {
  TempDir dir;  // no QF.DAT here
  RealDisk real;
  FaultyDisk disk(real);  // no fault planned: a log of the calls
  RunResult run = RunInProcess({}, dir.path(), disk);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kUsage);
  // Zero calls show that the usage is printed without looking for QF.DAT, whose absence would
  // otherwise end the run with status 2.
  EXPECT_EQ(disk.count(), 0) << disk.LogText();
}

TEST(RunQfxTest, ArgumentsOfOnlyBlanksCountAsNone) {
  TempDir dir;
  RunResult run = RunInProcess({" ", "\t"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + kUsage);
}

// The board's line stays; the run fails, and standard error names the
// nearest command words when one is close.
TEST(RunQfxTest, UnknownCommandsNameThemselvesAfterTheBanner) {
  TempDir dir;
  WriteSmallBoard(dir);
  // Command words match by exact case, so LIST is unknown though list exists. The hints are
  // looser: another case, a missing letter (lis) or two swapped ones (lsit) still find a word,
  // while listing, three letters longer than list, finds none.
  struct Case {
    std::vector<std::string> args;
    std::string line;
    std::string near;  // "" for no suggestion
  } cases[] = {
      {{"LIST"}, "LIST?  Unknown command\r\n", "'list'"},
      {{"Add"}, "Add?  Unknown command\r\n", "'add'"},
      {{"ADD", "GAMES"}, "ADD?  Unknown command\r\n", "'add'"},
      {{"/q", "list"}, "/q?  Unknown command\r\n", ""},
      {{"lis"}, "lis?  Unknown command\r\n", "'list'"},
      {{"lsit"}, "lsit?  Unknown command\r\n", "'list'"},
      {{"refesh", "GAMES"}, "refesh?  Unknown command\r\n", "'refresh'"},
      {{"listing", "GAMES"}, "listing?  Unknown command\r\n", ""},
      {{"chekc"}, "chekc?  Unknown command\r\n", "'check'"},
      {{"x"}, "x?  Unknown command\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult run = RunInProcess(c.args, dir.path());
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.output, kBanner + c.line);
    std::string near = c.near.empty() ? "" : " (did you mean " + c.near + "?)";
    EXPECT_EQ(run.errors,
              "qfx: unknown command word '" + c.args[0] + "'" + near + "; see qfx --help\n");
  }
}

// QF.DAT is opened before the command word is judged: LIST and nonsense end with status 2 here,
// not with the 64 an unknown word gets on a working board.
TEST(RunQfxTest, AnyCommandNeedsAReadableQfDat) {
  for (const char* command : {"LIST", "list", "add", "flag", "refresh", "nonsense"}) {
    SCOPED_TRACE(command);
    TempDir dir;
    RunResult run = RunInProcess({command}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, kBanner + "Runtime error 002 at open QF.DAT.\r\n");
  }
}

// The two failures come from different steps: a file without write permission is refused at open
// with 5, while one that is too short opens and then fails at read with 100.
TEST(RunQfxTest, QfDatReadOnlyOrShortEndsTheRun) {
  {
    TempDir dir;
    WriteSmallBoard(dir);
    ASSERT_EQ(::chmod((dir / "QF.DAT").c_str(), 0444), 0);
    RunResult run = RunInProcess({"LIST"}, dir.path());
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.output, kBanner + "Runtime error 005 at open QF.DAT.\r\n");
  }
  {
    TempDir dir;
    board::WriteFile(dir / "QF.DAT", std::string(6143, '\0'));
    RunResult run = RunInProcess({"LIST"}, dir.path());
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.output, kBanner + "Runtime error 100 at read QF.DAT.\r\n");
  }
}

TEST(RunQfxTest, QfDatIsFoundRegardlessOfCase) {
  TempDir dir;
  WriteSmallBoard(dir);
  ASSERT_EQ(::rename((dir / "QF.DAT").c_str(), (dir / "qf.dat").c_str()), 0);
  RunResult run = RunInProcess({"LIST"}, dir.path());
  // Getting as far as the unknown command shows that the renamed file was found; a missing one
  // would give status 2.
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.output, kBanner + "LIST?  Unknown command\r\n");
}

// What `list GAMES` prints for the small board, with or without the
// unvalidated record and the flag words.
std::string SmallBoardListing(bool unvalidated, bool flags) {
  std::string text =
      "\r\n"
      "==============================================================================\r\n"
      "File Area #0 Games\r\n"
      "\r\n"
      "\r\n";
  text += std::string("SHOWN.ZIP           2048 bytes     2 pts  0 dl'ed  03-01-1994  ") +
          (flags ? "Val " : "") +
          "\r\n"
          "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
          "    Seen always\r\n";
  if (unvalidated) {
    text +=
        "\r\n"
        "HIDDEN.ZIP          1024 bytes     1 pts  0 dl'ed  03-01-1994  \r\n"
        "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
        "    Seen with /u\r\n";
  }
  // The totals cover both records even when HIDDEN.ZIP is not shown: 2048 + 1024 bytes make the 3
  // Kilobytes.
  text +=
      "There are 2 Files in this area totalling 3 Kilobytes.\r\n"
      "==============================================================================\r\n"
      "\r\n";
  return text;
}

TEST(RunQfxTest, OptionsApplyWhereverTheyStandAndOnlyByExactName) {
  TempDir dir;
  WriteSmallBoard(dir);
  // Letters may share one slash, in either order and repeatedly, so /fu and /uf both set the two
  // options. Upper-case and unknown letters are ignored without an error, and a second slash
  // inside an argument starts no new option: /nX/u does not count as /u.
  struct Case {
    std::vector<std::string> args;
    bool unvalidated;
    bool flags;
  } cases[] = {
      {{"list", "GAMES"}, false, false},
      {{"list", "GAMES", "/u"}, true, false},
      {{"list", "/f", "GAMES"}, false, true},
      {{"list", "/fu", "GAMES", "/uf"}, true, true},
      {{"list", "/U", "/F", "/Q", "/h", "/x", "GAMES"}, false, false},
      {{"list", "/nX/u", "GAMES", "/#/f"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult run = RunInProcess(c.args, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kBanner + SmallBoardListing(c.unvalidated, c.flags));
  }
}

TEST(RunQfxTest, AnOptionAfterTwoAreasAppliesToTheFirstToo) {
  TempDir dir;
  WriteSmallBoard(dir);
  // Options are gathered before the first listing starts, so the final /u shows HIDDEN.ZIP in
  // both. Area names match in either case, and an area named twice is listed twice.
  RunResult run = RunInProcess({"list", "GAMES", "games", "/u"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + SmallBoardListing(true, false) + SmallBoardListing(true, false));
}

TEST(RunQfxTest, ArgumentsAreSplitAgainAtBlanksAndControlCharacters) {
  TempDir dir;
  WriteSmallBoard(dir);
  RunResult split = RunInProcess({"list", "GAMES\t/u /f"}, dir.path());
  EXPECT_EQ(split.status, 0);
  EXPECT_EQ(split.output, kBanner + SmallBoardListing(true, true));
  // The escape \x01 ends before G because G is no hexadecimal digit; an area name starting with A
  // to F would be drawn into it.
  RunResult joined = RunInProcess({" list\x01GAMES"}, dir.path());
  EXPECT_EQ(joined.output, kBanner + SmallBoardListing(false, false));
}

// Opens pass on until one of a file whose path contains `part`, which
// throws what `raise` throws.
class ThrowingDisk : public testkit::ForwardingDisk {
 public:
  ThrowingDisk(DiskInterface& inner, std::string part, std::function<void()> raise)
      : ForwardingDisk(inner), part_(std::move(part)), raise_(std::move(raise)) {}
  // The check comes before the forwarding, so a matching open does not reach the inner disk.
  // `raise_` has to throw: if it returned, the open would simply go on.
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (path.find(part_) != std::string::npos) raise_();
    return ForwardingDisk::Open(path, mode, file);
  }

 private:
  std::string part_;
  std::function<void()> raise_;
};

// The three throws end differently: bad_alloc gets status 8, another std::exception gets 31 with
// its what() text, and an int, which carries no message, gets 31 without one.
TEST(RunQfxTest, OtherExceptionsEndTheRunCleanlyOnStandardError) {
  TempDir dir;
  WriteSmallBoard(dir);
  struct Case {
    const char* name;
    std::function<void()> raise;
    int status;
    std::string error;
  } cases[] = {
      {"memory", [] { throw std::bad_alloc(); }, 8, "qfx: out of memory\n"},
      {"exception", [] { throw std::runtime_error("disk on fire"); }, 31,
       "qfx: internal error: disk on fire\n"},
      {"anything", [] { throw 42; }, 31, "qfx: internal error\n"},
  };
  const std::string before = board::ReadFile(dir / "GAMES.DIR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealDisk real;
    // The listing's header is written before its directory file is opened.
    ThrowingDisk disk(real, ".DIR", c.raise);
    RunResult run = RunInProcess({"list", "GAMES"}, dir.path(), disk);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output.substr(0, kBanner.size()), kBanner);  // flushed, with no error line
    EXPECT_EQ(run.output.find("Runtime error"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, c.error);
    EXPECT_EQ(board::ReadFile(dir / "GAMES.DIR"), before);
  }
}

}  // namespace
}  // namespace qfx
