// refresh reading FILE_ID.DIZ from the archives it finds (no /d).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "commands/refresh_fixtures.h"
#include "store/day_number.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/record_checks.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::Doom;
using testkit::kAnnounceHeader;
using testkit::kBanner;
using testkit::kGamesProgress;
using testkit::kGamesSection;
using testkit::kRule;
using testkit::kSectionEnd;
using testkit::RunInProcess;
using testkit::RunResult;
using testkit::SameRecords;
using testkit::ScopedTimeZone;
using testkit::SmallBoard;

using refresh_fixtures::kFileDay;
using refresh_fixtures::kFileTime;
using refresh_fixtures::kToday;
using refresh_fixtures::Refreshed;

// Without /d every present archive is read again for its FILE_ID.DIZ.
class RefreshExtractTest : public ::testing::Test {
 protected:
  // The file day is taken as a local date, so the zone is fixed: kFileTime, noon UTC on June 15,
  // 2001, must come out as 06-15-2001 whatever zone the machine is set to.
  RefreshExtractTest() : zone_(std::make_unique<ScopedTimeZone>("UTC")) {}

  // The list is taken by value, so putting the command's name in front leaves the caller's
  // arguments alone.
  RunResult Refresh(std::vector<std::string> args) {
    args.insert(args.begin(), "refresh");
    return RunInProcess(args, board_.dir.path(), kToday);
  }
  std::string Announcement() const { return board::ReadFile(board_.dir / "QFX-ANNOUNCE.TXT"); }

  // The text as it lands in VERBOSE.DAT: the member's CR LF pairs are kept as CR alone, so the two
  // lines take 10 + 14 = 24 bytes.
  static constexpr const char* kNewText = "Doom v1.9\rThe full game\r";

  // A ZIP made by libarchive's writer, dated kFileTime.
  std::string PutZip(const std::string& name, const std::vector<archive::ZipMember>& members) {
    std::string path = board_.dir / ("FILES/GAMES/" + name);
    board::WriteFile(path, archive::ZipBytes(members));
    testkit::SetModTime(path, kFileTime);
    return path;
  }
  // Tests take the size from the finished archive, because the ZIP writer decides how long it
  // gets. The result is 32 bits wide, as the size in a record is.
  static int32_t SizeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return static_cast<int32_t>(st.st_size);
  }
  std::string Verbose() const { return board::ReadFile(board_.dir / "DATA/VERBOSE.DAT"); }

  std::unique_ptr<ScopedTimeZone> zone_;
  SmallBoard board_;
};

TEST_F(RefreshExtractTest, ZipWithFileIdGetsAFreshDescriptionEveryTime) {
  // FILE_ID.DIZ is the second member, so the search has to pass README without taking its text.
  int32_t size = SizeOf(
      PutZip("DOOM12.ZIP", {archive::ZipFile("README", "not this one\r\n"),
                            archive::ZipFile("FILE_ID.DIZ", "Doom v1.9\r\nThe full game\r\n")}));
  board_.WriteDir("GAMES", {Doom()});
  const std::string old_text = SmallBoard::kDoomText;
  const auto new_length = static_cast<uint16_t>(std::strlen(kNewText));

  RunResult run = Refresh({"/a", "GAMES"});
  EXPECT_EQ(run.status, 0);
  // Points are size / 1024 / 2 in whole numbers. Below 2048 bytes that gives 0, which the literal
  // "0 pts" in the expected text counts on.
  ASSERT_LT(size, 2048);  // so no points
  // The name fills 16 columns and the size is set right in the next 8, so a 300-byte archive would
  // get five blanks before its number. The display and the announcement share this start.
  std::string line =
      "DOOM12.ZIP      " + std::string(8 - std::to_string(size).size(), ' ') + std::to_string(size);
  EXPECT_EQ(run.output, kBanner + kGamesProgress + "\r\n" + line +
                            " bytes     0 pts  0 dl'ed  06-15-2001  Val Hat \r\n"
                            "    User #1, Sysop on 03-22-1994/12-31-1999\r\n"
                            "    Doom shareware\r\n"
                            "    Doom v1.9\r\n"
                            "    The full game\r\n"
                            "\r\n1 Files refreshed\r\n");
  // The new text goes at the end; the old one stays, no longer pointed to.
  EXPECT_EQ(Verbose(), old_text + kNewText);
  FileEntry expected = Refreshed(Doom(), size, size / 1024 / 2);
  // The text is appended, so its offset is the length the store had before the run.
  expected.verbose_offset = static_cast<int32_t>(old_text.size());
  expected.verbose_length = new_length;
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(expected)));
  // The announcement gives the day the record was added where the display gives the file's own
  // date. It already carries the new long text.
  EXPECT_EQ(Announcement(), kAnnounceHeader + kGamesSection + line +
                                " bytes   03-22-1994\r\nDoom shareware\r\n" +
                                "    Doom v1.9\r\n    The full game\r\n\r\n" + kSectionEnd);

  // Once more: another copy of the text.
  run = Refresh({"/q", "GAMES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Verbose(), old_text + kNewText + kNewText);
  // The copy stored by the first run is not reused: the record now points 24 bytes further on,
  // just behind it.
  expected.verbose_offset = static_cast<int32_t>(old_text.size() + new_length);
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(expected)));
}

// Offset -1 with length 0 marks a record without a long description. Only the record lets go of
// the old text; the bytes in VERBOSE.DAT stay.
TEST_F(RefreshExtractTest, ZipWithoutFileIdLosesTheDescription) {
  int32_t size = SizeOf(PutZip("DOOM12.ZIP", {archive::ZipFile("DOOM.EXE", "MZ")}));
  board_.WriteDir("GAMES", {Doom()});
  RunResult run = Refresh({"/q", "GAMES"});
  EXPECT_EQ(run.status, 0);
  FileEntry expected = Refreshed(Doom(), size, size / 1024 / 2);
  expected.verbose_offset = -1;
  expected.verbose_length = 0;
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"), board::EntryBytes(expected)));
  EXPECT_EQ(Verbose(), SmallBoard::kDoomText);
}

TEST_F(RefreshExtractTest, MissingVerboseStoreStopsAtTheFirstDescription) {
  // README.TXT comes first and is no archive, so it gets by without VERBOSE.DAT and its record is
  // written, with 3000 / 1024 / 2 = 1 point. DOOM12.ZIP is the first to need the store, and its
  // record must stay as it was when the open fails.
  FileEntry readme = board::MakeEntry("README.TXT", 100, "Read me first");
  board_.PutFile("GAMES", "README.TXT", 3000, kFileTime);
  PutZip("DOOM12.ZIP", {archive::ZipFile("FILE_ID.DIZ", "Doom v1.9\r\n")});
  board_.WriteDir("GAMES", {readme, Doom()});
  ASSERT_EQ(::unlink((board_.dir / "DATA/VERBOSE.DAT").c_str()), 0);
  RunResult run = Refresh({"/q", "GAMES"});
  // The exit status equals the number of the runtime error.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output,
            kBanner + kGamesProgress + "Runtime error 002 at open DATA\\VERBOSE.DAT.\r\n");
  EXPECT_TRUE(SameRecords(board_.ReadDir("GAMES"),
                          board::DirectoryBytes({Refreshed(readme, 3000, 1), Doom()})));
}

// The archive is read where the file test found it, with the whole path,
// not from the 50 characters of it that the progress text shows.
TEST_F(RefreshExtractTest, ArchiveUnderAPathLongerThan50IsRead) {
  std::string deep = std::string(30, 'D') + "/" + std::string(30, 'E');
  // This makes 6 + 30 + 1 + 30 + 1 = 68 characters. The first 50 end after 13 of the E's, so a
  // look-up with the cut text would lead to no archive.
  std::string path = "FILES\\" + std::string(30, 'D') + "\\" + std::string(30, 'E') + "\\";
  ::mkdir((board_.dir / ("FILES/" + std::string(30, 'D'))).c_str(), 0755);
  ::mkdir((board_.dir / ("FILES/" + deep)).c_str(), 0755);
  board::WriteFile(board_.dir / "DATA/FBASES.DAT",
                   board::CatalogueBytes({{"DEEP", "Deep Area", path}}));
  board_.WriteDir("DEEP", {Doom()});
  std::string zip =
      PutZip("DOOM12.ZIP", {archive::ZipFile("FILE_ID.DIZ", "Doom v1.9\r\nThe full game\r\n")});
  std::string moved = board_.dir / ("FILES/" + deep + "/DOOM12.ZIP");
  // PutZip writes below FILES/GAMES only, so the archive is moved afterwards. A rename keeps the
  // modification time, so the expected file day is still kFileDay.
  ASSERT_EQ(::rename(zip.c_str(), moved.c_str()), 0);
  int32_t size = SizeOf(moved);

  RunResult run = Refresh({"/q", "DEEP"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kBanner + "DEEP " + path.substr(0, 50) + " - \r\n1 Files refreshed\r\n");
  FileEntry expected = Refreshed(Doom(), size, size / 1024 / 2);
  expected.verbose_offset = static_cast<int32_t>(std::strlen(SmallBoard::kDoomText));
  expected.verbose_length = static_cast<uint16_t>(std::strlen(kNewText));
  EXPECT_TRUE(SameRecords(board_.ReadDir("DEEP"), board::EntryBytes(expected)));
  EXPECT_EQ(Verbose(), std::string(SmallBoard::kDoomText) + kNewText);
}

}  // namespace
}  // namespace qfx
