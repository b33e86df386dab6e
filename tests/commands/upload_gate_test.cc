// What add and scan do with an upload before it becomes a record: the
// check command, the archive's own test and the quarantine.
#include "commands/upload_gate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/real_disk.h"
#include "store/file_entry.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/crash_disk.h"
#include "support/entry_values.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;
using testkit::RunInProcess;
using testkit::RunResult;
using testkit::TempDir;

// Rejects what holds EVIL in its name, as a virus scanner would; a name
// with SLOW, FAIL or ODD in it makes it hang, fail or die.
const char* kScanner = R"(#!/bin/sh
case "$1" in
  *EVIL* | *evil*) echo "$1: Eicar-Test-Signature FOUND"; exit 1 ;;
  *SLOW*) exec sleep 30 ;;
  *FAIL*) echo "cannot open the database" >&2; exit 2 ;;
  *ODD*) kill -9 $$ ;;
esac
exit 0
)";

// Gives each test a fresh board in its own temporary directory, with the areas GAMES and UTILS, no
// records and the scanner script ready. Tests put files into GAMES, run a command on the board,
// then judge it by what is on disk: the records, FILES.BBS, the area and the quarantine.
class UploadChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board::WriteBoardFrame(
        dir_.path(), {{"GAMES", "Games", "FILES\\GAMES\\"}, {"UTILS", "Utils", "FILES\\UTILS\\"}},
        2);
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", "");
    board::WriteFile(dir_ / "DIRS/GAMES.DIR", "");
    board::WriteFile(dir_ / "DIRS/UTILS.DIR", "");
    // The script's SLOW branch uses exec, so the process that must be stopped on a timeout is the
    // sleep itself and not a shell waiting for it.
    scanner_ = Script("scanner", kScanner);
  }

  // Writes an executable script and returns its full path, ready for --check-command. The mode
  // matters because the check command is started directly; without the execute bit it could not
  // run.
  std::string Script(const std::string& name, const std::string& text) const {
    std::string path = dir_ / name;
    board::WriteFile(path, text);
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // Puts a file into the GAMES area but not into FILES.BBS. That is enough for scan, which finds
  // files by itself; for add a test must also write the list.
  void Upload(const std::string& name, const std::string& bytes = "data") const {
    board::WriteFile(dir_ / ("FILES/GAMES/" + name), bytes);
  }
  std::string List() const { return dir_ / "FILES/GAMES/FILES.BBS"; }
  // The names of the records of GAMES, in order.
  std::vector<std::string> Records() const {
    std::string bytes = board::ReadFile(dir_ / "DIRS/GAMES.DIR");
    std::vector<std::string> names;
    // Records have a fixed size and follow each other without a header, so the walk goes in steps
    // of kSize. The condition leaves out a partial record at the end instead of reading past the
    // buffer.
    for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize)
      names.push_back(DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at)).name);
    return names;
  }
  RunResult Run(std::vector<std::string> args) const { return RunInProcess(args, dir_.path()); }

  TempDir dir_;
  std::string scanner_;
};

TEST_F(UploadChecksTest, CheckCommandDecidesEachUpload) {
  struct Case {
    const char* label;
    std::string upload;
    std::vector<std::string> options;  // after the check command's own
    bool recorded;
    std::string warning;  // what standard error says of a kept upload
  } cases[] = {
      {"clean", "GOOD.TXT", {}, true, ""},
      {"rejected",
       "EVIL.TXT",
       {},
       false,
       "EVIL.TXT not imported: rejected by the check command: " + dir_.path() +
           "/FILES/GAMES/EVIL.TXT: Eicar-Test-Signature FOUND"},
      {"another status",
       "FAIL.TXT",
       {},
       false,
       "FAIL.TXT not imported: the check command ended with status 2"},
      {"a signal",
       "ODD.TXT",
       {},
       false,
       "ODD.TXT not imported: the check command ended with signal 9"},
      {"too slow",
       "SLOW.TXT",
       {"--check-timeout=1"},
       false,
       "SLOW.TXT not imported: the check command did not finish in 1 second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Empties the records of the case before, so that Records() below can be compared with this
    // one upload alone.
    board::WriteFile(dir_ / "DIRS/GAMES.DIR", "");
    Upload(c.upload);
    board::WriteFile(List(), c.upload + " An upload\r\n  | its second line\r\n");
    // Options go before the command word: the check command first, then the case's own, then add
    // with its area and switch.
    std::vector<std::string> args = {"--check-command=" + scanner_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"add", "GAMES", "/q"});

    RunResult run = Run(args);

    // A refused upload is a warning and not a failure of the run, so the status is 0 in every
    // case, even when the check command itself broke down.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Records(),
              c.recorded ? std::vector<std::string>{c.upload} : std::vector<std::string>{});
    if (c.recorded) {
      EXPECT_FALSE(board::FileExists(List()));
      EXPECT_EQ(run.errors, "");
    } else {
      // The upload stays, its lines with it, for a later run.
      EXPECT_EQ(board::ReadFile(List()), c.upload + " An upload\r\n  | its second line\r\n");
      EXPECT_EQ(run.errors, "qfx: warning: FILES\\GAMES\\FILES.BBS line 1: " + c.warning +
                                " (kept with the 1 continuation lines after it)\n");
      EXPECT_TRUE(board::FileExists(dir_ / ("FILES/GAMES/" + c.upload)));
    }
    // The upload is still in the area whether it was recorded or kept, so it is removed before the
    // next case puts its own there.
    fs::remove(dir_ / ("FILES/GAMES/" + c.upload));
  }
}

// The command is split at blanks and started without a shell, its
// standard input closed and the upload's absolute path last.
TEST_F(UploadChecksTest, CheckCommandIsStartedWithoutAShell) {
  std::string seen = dir_ / "seen";
  // The probe writes each argument followed by |, which makes the word boundaries visible, and
  // adds "read" if a line can be read from standard input.
  std::string probe =
      Script("probe", "#!/bin/sh\nprintf '%s|' \"$@\" > " + seen +
                          "\nif read line; then echo read >> " + seen + "; fi\nexit 0\n");
  Upload("GOOD.TXT");
  board::WriteFile(List(), "GOOD.TXT Good\r\n");

  // The leading blank, the tab and the trailing blanks must yield no empty words, and $HOME must
  // arrive as typed, since only a shell would expand it.
  RunResult run = Run({"--check-command= " + probe + "  -a\t$HOME  ", "add", "GAMES", "/q"});

  EXPECT_EQ(run.status, 0);
  // Three words, each closed by |, and nothing after the last: a trailing "read" here would mean
  // that the command had been given input.
  EXPECT_EQ(board::ReadFile(seen), "-a|$HOME|" + dir_.path() + "/FILES/GAMES/GOOD.TXT|");
  EXPECT_EQ(Records(), std::vector<std::string>{"GOOD.TXT"});

  // A shell's words are only words: no such program.
  Upload("NEXT.TXT");
  board::WriteFile(List(), "NEXT.TXT Next\r\n");
  // Splitting at the blank gives the program name with ";touch" stuck to its end and the argument
  // PWNED. No such program exists, so the upload is kept with its list, just as when a check
  // breaks down.
  run = Run({"--check-command=" + probe + ";touch PWNED", "add", "GAMES", "/q"});
  EXPECT_EQ(run.errors,
            "qfx: warning: FILES\\GAMES\\FILES.BBS line 1: NEXT.TXT not imported: "
            "the check command " +
                probe + ";touch cannot be started\n");
  EXPECT_FALSE(board::FileExists(dir_ / "PWNED"));
  EXPECT_TRUE(board::FileExists(List()));
}

TEST_F(UploadChecksTest, RejectedUploadsGoToTheQuarantineWithTheirReason) {
  Upload("EVIL.TXT", "first");
  Upload("GOOD.TXT");
  std::string quarantine = dir_ / "held/back";
  board::WriteFile(List(), "EVIL.TXT Evil\r\n  | more\r\nGOOD.TXT Good\r\n");

  // The quarantine is given as a relative path and does not exist yet: it is taken from the
  // board's directory and created when the first reject needs it.
  RunResult run =
      Run({"--check-command=" + scanner_, "--quarantine=held/back", "add", "GAMES", "/q"});

  EXPECT_EQ(run.status, 0);
  // Drops whatever is printed ahead of the area's own line. The count is 1 because the quarantined
  // upload is not an added file.
  EXPECT_EQ(run.output.substr(run.output.find("GAMES")),
            "GAMES FILES\\GAMES\\ - \r\n\r\n1 Files added, deleting FILES.BBS\r\n");
  EXPECT_EQ(Records(), std::vector<std::string>{"GOOD.TXT"});
  // With one upload recorded and the other moved away, no line is left to keep, so the list is
  // deleted; without a quarantine the rejected upload's lines would have held it back.
  EXPECT_FALSE(board::FileExists(List()));
  EXPECT_FALSE(board::FileExists(dir_ / "FILES/GAMES/EVIL.TXT"));
  EXPECT_EQ(board::ReadFile(quarantine + "/EVIL.TXT"), "first");
  // The reason file sits beside the upload under its name plus .reason. Comparing the time exactly
  // works only because the run's clock is fixed.
  EXPECT_EQ(board::ReadFile(quarantine + "/EVIL.TXT.reason"),
            "1994-03-22 00:00:00 area GAMES, FILES\\GAMES\\EVIL.TXT: rejected by the check "
            "command: " +
                dir_.path() + "/FILES/GAMES/EVIL.TXT: Eicar-Test-Signature FOUND\n");
  EXPECT_EQ(run.errors,
            "qfx: warning: FILES\\GAMES\\FILES.BBS line 1: EVIL.TXT not imported: "
            "rejected by the check command: " +
                dir_.path() + "/FILES/GAMES/EVIL.TXT: Eicar-Test-Signature FOUND; moved to " +
                testkit::RealPath(quarantine) + "/EVIL.TXT\n");

  // A second upload of that name does not take the first one's place; scan
  // moves its rejects there too.
  Upload("evil.txt", "second");
  // The name differs from the first only in case, yet it counts as taken: the second upload
  // becomes EVIL.TXT.1, and its reason follows that name as EVIL.TXT.1.reason.
  run = Run({"--check-command=" + scanner_, "--quarantine=held/back", "scan", "GAMES", "/q"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(board::ReadFile(quarantine + "/EVIL.TXT"), "first");
  EXPECT_EQ(board::ReadFile(quarantine + "/EVIL.TXT.1"), "second");
  EXPECT_TRUE(board::FileExists(quarantine + "/EVIL.TXT.1.reason"));
  EXPECT_NE(run.errors.find("qfx: warning: evil.txt: not added, rejected by the check command"),
            std::string::npos)
      << run.errors;
  // GOOD.TXT is still in the area during the scan, and one record shows that a file already
  // recorded is not added twice.
  EXPECT_EQ(Records(), std::vector<std::string>{"GOOD.TXT"});
}

TEST_F(UploadChecksTest, ScanKeepsWhatTheCheckRejectsWithoutAQuarantine) {
  Upload("EVIL.TXT");
  Upload("GOOD.TXT");

  RunResult run = Run({"--check-command=" + scanner_, "scan", "GAMES", "/q"});

  EXPECT_EQ(Records(), std::vector<std::string>{"GOOD.TXT"});
  EXPECT_TRUE(board::FileExists(dir_ / "FILES/GAMES/EVIL.TXT"));
  // Scan works from the files and not from FILES.BBS, so its warning begins with the file's name
  // and has no list line to point at.
  EXPECT_EQ(run.errors, "qfx: warning: EVIL.TXT: not added, rejected by the check command: " +
                            dir_.path() + "/FILES/GAMES/EVIL.TXT: Eicar-Test-Signature FOUND\n");
}

// A copy of a stored archive with one byte of `text` changed, so that its
// checksum no longer matches.
std::string Damaged(std::string bytes, const std::string& text) {
  size_t at = bytes.find(text);
  // EXPECT and not ASSERT, because an ASSERT returns without a value and this function has one to
  // return; the test on the next line then guards the index.
  EXPECT_NE(at, std::string::npos);
  // Flips one bit of the first byte, such as T (0x54) to t (0x74). The length stays the same, so
  // the archive's structure is whole and only the checksum can tell.
  if (at != std::string::npos) bytes[at] ^= 0x20;
  return bytes;
}

TEST_F(UploadChecksTest, TestArchivesQuarantinesWhatFailsItsOwnTest) {
  const std::string text = "The member's own text, long enough to be found.";
  board::WriteFile(dir_ / "MEMBER.TXT", text);
  // The member is stored without compression (-m0). Damaged() looks for the text as it stands in
  // the archive, so a packed member would leave it nothing to find.
  std::string arj = archive::ArjPack(dir_.path(), {"-m0"}, {"MEMBER.TXT"});
  std::string zip = archive::ZipBytes({archive::ZipFile("MEMBER.TXT", text, false)});
  std::string lzh = archive::LhaBytes({archive::LhaMember("MEMBER.TXT", text)});
  std::string arc = archive::ArcBytes({archive::ArcMember("MEMBER.TXT", text)});
  std::string rar = archive::RarBytes({archive::RarFile("MEMBER.TXT", text)});
  struct Case {
    std::string name;
    std::string bytes;
    bool passes;
  } cases[] = {
      {"GOOD.ZIP", zip, true},
      {"GOOD.LZH", lzh, true},
      {"GOOD.ARJ", arj, true},
      {"GOOD.ARC", arc, true},
      {"GOOD.TXT", Damaged(zip, text), true},  // no archive by its name
      {"BAD.ZIP", Damaged(zip, text), false},
      {"BAD.LZH", Damaged(lzh, text), false},
      {"BAD.ARJ", Damaged(arj, text), false},
      {"BAD.ARC", Damaged(arc, text), false},
      {"SHORT.ZIP", zip.substr(0, zip.size() / 2), false},
  };
  std::string list;
  // The list follows the order of the cases, which lets the records be compared with the passing
  // names in sequence further down. SHORT.ZIP loses its second half, and with it the directory a
  // ZIP keeps at its end.
  for (const Case& c : cases) {
    Upload(c.name, c.bytes);
    list += c.name + " An upload\r\n";
  }
  board::WriteFile(List(), list);

  RunResult run =
      Run({"--test-archives", "--quarantine=" + (dir_ / "Q"), "add", "GAMES", "/q", "/d"});

  EXPECT_EQ(run.status, 0);
  std::vector<std::string> passed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.passes) passed.push_back(c.name);
    // Each upload must be in exactly one of the two places: in the quarantine if it failed, in the
    // area if it passed.
    EXPECT_EQ(board::FileExists(dir_ / ("Q/" + c.name)), !c.passes);
    EXPECT_EQ(board::FileExists(dir_ / ("FILES/GAMES/" + c.name)), c.passes);
  }
  EXPECT_EQ(Records(), passed);
  EXPECT_FALSE(board::FileExists(List())) << run.errors;
  // The ARJ reason names arj and a status, while the ZIP reason names the damaged member. Only the
  // part before the status number is compared.
  EXPECT_NE(board::ReadFile(dir_ / "Q/BAD.ARJ.reason")
                .find("the archive fails its test: arj's test failed (status"),
            std::string::npos);
  EXPECT_NE(board::ReadFile(dir_ / "Q/BAD.ZIP.reason")
                .find("the archive fails its test: its member MEMBER.TXT is damaged"),
            std::string::npos);

  // Scan tells archives by their content, whatever their names.
  Upload("BAD.RAR", Damaged(rar, text));
  // The same damaged bytes passed as GOOD.TXT under add, which goes by the name; scan looks at the
  // content and sends them to the quarantine.
  Upload("ALSO.TXT", Damaged(zip, text));
  run = Run({"--test-archives", "--quarantine=" + (dir_ / "Q"), "scan", "GAMES", "/q"});
  EXPECT_TRUE(board::FileExists(dir_ / "Q/BAD.RAR"));
  EXPECT_TRUE(board::FileExists(dir_ / "Q/ALSO.TXT"));
  EXPECT_EQ(Records(), passed);
}

// An archive whose test cannot be made is kept back, not rejected.
TEST_F(UploadChecksTest, AnArchiveThatCannotBeTestedIsKept) {
  // The bytes are intact but cannot be checked without the password, so this is neither a pass nor
  // a failure. The upload stays in the area with its line even though a quarantine is set.
  Upload("LOCKED.ZIP", archive::ZipBytes({archive::ZipFile("A.TXT", "secret")}, "password"));
  board::WriteFile(List(), "LOCKED.ZIP Locked\r\n");

  RunResult run = Run({"--test-archives", "--quarantine=Q", "add", "GAMES", "/q"});

  EXPECT_EQ(Records(), std::vector<std::string>{});
  EXPECT_EQ(board::ReadFile(List()), "LOCKED.ZIP Locked\r\n");
  EXPECT_FALSE(board::FileExists(dir_ / "Q/LOCKED.ZIP"));
  EXPECT_NE(run.errors.find("LOCKED.ZIP not imported: the archive could not be tested: its "
                            "member A.TXT is encrypted"),
            std::string::npos)
      << run.errors;
}

// A power cut at any moment of a run that quarantines an upload: once the
// machine is back, the upload is in the quarantine or still in the area
// with its line in FILES.BBS, never lost.
TEST_F(UploadChecksTest, APowerCutLosesNoQuarantinedUpload) {
  const std::vector<std::string> args = {"--check-command=" + scanner_, "--quarantine=Q", "add",
                                         "GAMES", "/q"};
  TempDir pristine;
  Upload("EVIL.TXT", "evil bytes");
  Upload("GOOD.TXT");
  // The quarantine is made before the copy is taken, so every run below starts with it in place.
  dir_.MakeDir("Q");
  board::WriteFile(List(), "GOOD.TXT Good\r\nEVIL.TXT Evil\r\n");
  // Copied before the first run, because that run changes dir_. The scanner is still started from
  // dir_ in all runs, as its full path is part of args.
  pristine.CopyFrom(dir_.path());

  RealDisk real;
  CrashDisk counting(real);
  // An undisturbed run that counts the changes made to the disk. It must succeed and quarantine
  // the upload, or the cuts below would prove nothing.
  ASSERT_EQ(RunInProcess(args, dir_.path(), counting).status, 0);
  ASSERT_TRUE(board::FileExists(dir_ / "Q/EVIL.TXT"));
  // One run for each change, with the power lost right after it, the last change included. The log
  // counts from 0, so cut 1 is entry 0.
  for (int64_t cut = 1; cut <= counting.changes(); ++cut) {
    SCOPED_TRACE("power lost after change " + std::to_string(cut) + ", " +
                 counting.log()[static_cast<size_t>(cut - 1)]);
    TempDir board_dir;
    board_dir.CopyFrom(pristine.path());
    CrashDisk disk(real);
    disk.CutAfter(cut);
    // The status is ignored, since a run whose disk goes away may end in any way; only what is
    // left on the disk counts.
    RunInProcess(args, board_dir.path(), disk);
    disk.PowerCut();

    bool held = board::FileExists(board_dir / "Q/EVIL.TXT");
    bool in_area = board::FileExists(board_dir / "FILES/GAMES/EVIL.TXT");
    std::string list = board::FileExists(board_dir / "FILES/GAMES/FILES.BBS")
                           ? board::ReadFile(board_dir / "FILES/GAMES/FILES.BBS")
                           : "";
    // Being in the area is not enough without the line, because add works from the list and would
    // pass the file over. Being in both places at once is allowed.
    EXPECT_TRUE(held || (in_area && list.find("EVIL.TXT Evil\r\n") != std::string::npos))
        << "held " << held << ", in the area " << in_area << ", list \"" << list << "\"";
    if (held) {
      EXPECT_EQ(board::ReadFile(board_dir / "Q/EVIL.TXT"), "evil bytes");
      // Whenever the upload shows up in the quarantine its bytes must be whole and its reason
      // there too. A move that put the upload in place before the reason was on disk would fail
      // here at some cut.
      EXPECT_TRUE(board::FileExists(board_dir / "Q/EVIL.TXT.reason"));
    }
  }
}

// With clamscan and its signatures installed, the test file every virus
// scanner knows is rejected and a plain file passes.
TEST_F(UploadChecksTest, ClamscanFitsTheContract) {
  bool database = fs::exists("/var/lib/clamav/main.cvd") || fs::exists("/var/lib/clamav/main.cld");
  // The program alone is not enough: without signatures clamscan ends with an error, and the plain
  // file would then be kept back as well.
  if (!fs::exists("/usr/bin/clamscan") || !database) GTEST_SKIP() << "no clamscan with signatures";
  Upload("EICAR.COM",
         std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"));
  Upload("README.TXT", "hello\r\n");
  board::WriteFile(List(), "EICAR.COM Test\r\nREADME.TXT Read me\r\n");

  // The name has no path, so it is looked up on PATH, and its option travels as a word of its own.
  // The long timeout leaves room for loading the signatures, which clamscan does at every start.
  RunResult run = Run({"--check-command=clamscan --no-summary", "--check-timeout=300",
                       "--quarantine=Q", "add", "GAMES", "/q"});

  EXPECT_EQ(run.status, 0);
  // This holds because clamscan ends with 0 for a clean file and 1 for a find, the same statuses
  // the scanner script uses.
  EXPECT_EQ(Records(), std::vector<std::string>{"README.TXT"});
  EXPECT_TRUE(board::FileExists(dir_ / "Q/EICAR.COM")) << run.errors;
}

}  // namespace
}  // namespace qfx
