// The built binary's scan command on the sample board: which files get a
// record, in which order, with which descriptions, and what standard error
// says of the others.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "store/file_entry.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/console_text.h"
#include "support/entry_values.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using archive::MemberFile;
using testkit::BinaryResult;
using testkit::kBanner;
using testkit::RunBinary;
using testkit::TempDir;

// The size in bytes of one record in a directory file. The files are read as plain arrays of
// these, with no header in front.
constexpr size_t kRecord = 150;
// The sample board's records: GAMES holds four, UTILS two (QEDIT.ZIP one).
constexpr size_t kGamesRecords = 4;
constexpr size_t kUtilsRecords = 2;

const std::string kDiz = "SPACE RACE v2 - race the stars\r\nTwo players\r\n";
// The long text keeps its blanks and lines, but each CR LF of the archive member is stored as a
// single CR.
const std::string kStoredDiz = "SPACE RACE v2 - race the stars\rTwo players\r";

// Decodes the records from index `first` to the end; with first = 4 it starts at byte 600. Bytes
// at the end that do not fill a whole record are ignored, and a file with no more than `first`
// records gives an empty list.
std::vector<FileEntry> RecordsAfter(const std::string& dir_file, size_t first) {
  std::string bytes = board::ReadFile(dir_file);
  std::vector<FileEntry> entries;
  for (size_t at = first * kRecord; at + kRecord <= bytes.size(); at += kRecord) {
    entries.push_back(DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
  }
  return entries;
}

// What one added record must say. The long text is compared as stored, with CR as its line end.
struct Described {
  std::string description;
  std::string long_text;  // "(none)" for no long description
};

// One run on a fresh sample board. The name lists must match exactly and in order, while out_has
// and err_has are texts to be found somewhere in the output. `described` is looked up among the
// records added to GAMES only. The fields with defaults can be left out of a case.
struct ScanCase {
  const char* label;
  std::vector<std::string> args;
  // `games` ends in a slash, so a name can follow it directly; `board` does not, so paths below it
  // begin with one.
  std::function<void(const std::string& games, const std::string& board)> prepare;
  std::vector<std::string> games_added;  // names of the records appended, in order
  std::vector<std::string> utils_added;
  std::vector<std::string> out_has;
  std::vector<std::string> err_has = {};
  std::map<std::string, Described> described = {};
  int status = 0;
};

// The default content is no archive. Such a file is still added, even when named .ZIP, which suits
// the cases that are about names alone.
void Put(const std::string& path, const std::string& bytes = "data") {
  board::WriteFile(path, bytes);
}

TEST(ScanBinaryTest, AddsTheFilesWithoutRecords) {
  const std::vector<ScanCase> cases = {
      {"files with and without records, in any case, in byte order of the upper case",
       {"scan", "games", "/q"},
       [](const std::string& g, const std::string&) {
         // Seven files, of which doom12.zip, Tetris.Arj and NEWGAME.LZH already have records in
         // some mix of case. The other four are sorted by upper-case bytes: the underscore (0x5F)
         // comes after Z (0x5A), so _X.TXT is last. Sorted in lower case it would come first.
         for (const char* name : {"doom12.zip", "Tetris.Arj", "zeta.bin", "_x.txt", "Alpha.doc",
                                  "README.TXT", "NEWGAME.LZH"}) {
           Put(g + name);
         }
       },
       {"ALPHA.DOC", "README.TXT", "ZETA.BIN", "_X.TXT"},
       {},
       {kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n4 Files added by scan\r\n"},
       {},
       {{"ALPHA.DOC", {"", "(none)"}}}},
      {"a 7z, a RAR and a tar.gz upload, each with its FILE_ID.DIZ",
       {"scan", "GAMES"},
       [](const std::string& g, const std::string&) {
         // scan looks into all three kinds without --all-formats. The RAR member has a lower-case
         // name and is still found. The first line becomes the description, and the whole text
         // becomes the long one.
         Put(g + "RACE.7Z", archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", kDiz)}));
         Put(g + "race.rar", archive::RarBytes({archive::RarFile("file_id.diz", kDiz)}));
         Put(g + "RACE.TGZ", archive::TarBytes({MemberFile("FILE_ID.DIZ", kDiz)}));
       },
       {"RACE.7Z", "RACE.RAR", "RACE.TGZ"},
       {},
       {"RACE.7Z ", "    SPACE RACE v2 - race the stars\r\n    Two players\r\n",
        "3 Files added by scan\r\n"},
       {},
       {{"RACE.7Z", {"SPACE RACE v2 - race the stars", kStoredDiz}},
        {"RACE.RAR", {"SPACE RACE v2 - race the stars", kStoredDiz}},
        {"RACE.TGZ", {"SPACE RACE v2 - race the stars", kStoredDiz}}}},
      {"the first line with more than blanks, cut to 60; DESC.SDI only gives no long text",
       {"scan", "games"},
       [](const std::string& g, const std::string&) {
         // The two blank lines are skipped, and the third is trimmed and cut to 60 letters for the
         // description. The long text keeps the blank lines and cuts each line to 60 characters
         // with its indent counted: 3 blanks and 57 letters.
         Put(g + "LONG.ZIP",
             archive::ZipWithDiz("\r\n   \r\n   " + std::string(70, 'L') + "  \r\nnext\r\n"));
         Put(g + "SDI.ZIP", archive::ZipBytes({archive::ZipFile("DESC.SDI", "  From SDI \r\n")}));
         // DESC.SDI comes first in the archive, but FILE_ID.DIZ is still the one used.
         Put(g + "BOTH.7Z", archive::SevenZipBytes({MemberFile("DESC.SDI", "sdi\r\n"),
                                                    MemberFile("FILE_ID.DIZ", "diz\r\n")}));
       },
       {"BOTH.7Z", "LONG.ZIP", "SDI.ZIP"},
       {},
       {},
       {},
       {{"LONG.ZIP", {std::string(60, 'L'), "\r   \r   " + std::string(57, 'L') + "\rnext\r"}},
        {"SDI.ZIP", {"From SDI", "(none)"}},
        {"BOTH.7Z", {"diz", "diz\r"}}}},
      {"/d: the description still, no long text",
       {"scan", "games", "/d"},
       [](const std::string& g, const std::string&) {
         Put(g + "RACE.7Z", archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", kDiz)}));
       },
       {"RACE.7Z"},
       {},
       {},
       {},
       {{"RACE.7Z", {"SPACE RACE v2 - race the stars", "(none)"}}}},
      {"unusable names and the board's own files are named and passed over",
       {"scan", "games"},
       [](const std::string& g, const std::string&) {
         // THIRTEEN.CHAR has 8 + 1 + 4 = 13 characters, one more than a record's name may have.
         // The board's own files are recognised in any case, as files.bbs and File_Id.Diz show,
         // and a refused name does not stop the files after it.
         for (const char* name : {"two word.zip", "THIRTEEN.CHAR", "files.bbs", "GAMES.DIR",
                                  "qfx-add.cfg", "File_Id.Diz", "OK.ZIP"}) {
           Put(g + name);
         }
       },
       {"OK.ZIP"},
       {},
       {"1 Files added by scan\r\n"},
       {"qfx: warning: two word.zip: not added, name holds a blank\n",
        "qfx: warning: THIRTEEN.CHAR: not added, name longer than 12 characters\n",
        "qfx: warning: files.bbs: not added, a file of the board itself\n",
        "qfx: warning: GAMES.DIR: not added", "qfx: warning: qfx-add.cfg: not added",
        "qfx: warning: File_Id.Diz: not added"}},
      {"names that would steer a terminal reach standard error as glyphs, one line each",
       {"scan", "games"},
       [](const std::string& g, const std::string&) {
         // Each control byte is shown as the glyph that code page 437 has at its value: ESC as a
         // left arrow, LF as an inverse circle, CR as a note and BEL as a bullet. A line break in
         // a name therefore cannot split its warning in two.
         for (const char* name : {"A\x1b[2J\nB.ZIP", "CR\rX.ZIP", "\x1b]0;T\x07.ZIP"})
           Put(g + name);
       },
       {},
       {},
       {"0 Files added by scan\r\n"},
       {"qfx: warning: A\u2190[2J\u25D9B.ZIP: not added, name holds a control character\n",
        "qfx: warning: CR\u266AX.ZIP: not added, name holds a control character\n",
        "qfx: warning: \u2190]0;T\u2022.ZIP: not added, name holds a control character\n"},
       {}},
      {"a name recorded in another area is added and said to be a duplicate",
       {"scan", "games"},
       [](const std::string& g, const std::string&) { Put(g + "qedit.zip"); },
       {"QEDIT.ZIP"},
       {},
       {"1 Files added by scan\r\n"},
       {"qfx: warning: qedit.zip: added, a duplicate of the record in area UTILS\n"}},
      {"--skip-dupes leaves it out, also against a record this run added",
       {"scan", "--skip-dupes", "games", "utils"},
       [](const std::string& g, const std::string& b) {
         // QEDIT.ZIP meets the record that UTILS has had from the start. NEW.ZIP is added to GAMES
         // first, so by the time UTILS is scanned its new.zip is a duplicate, in spite of the
         // different case. Naming the areas the other way round would change which one is left
         // out.
         Put(g + "QEDIT.ZIP");
         Put(g + "NEW.ZIP");
         Put(b + "/FILES/UTILS/new.zip");
         Put(b + "/FILES/UTILS/TOOL.EXE");
       },
       {"NEW.ZIP"},
       {"TOOL.EXE"},
       {"GAMES FILES\\GAMES\\ - \r\n", "UTILS FILES\\UTILS\\ - \r\n"},
       {"qfx: warning: QEDIT.ZIP: not added, a duplicate of the record in area UTILS\n",
        "qfx: warning: new.zip: not added, a duplicate of the record in area GAMES\n"}},
      {"--skip-dupes before the command word does the same",
       {"--skip-dupes", "scan", "games"},
       [](const std::string& g, const std::string&) {
         Put(g + "QEDIT.ZIP");
         Put(g + "NEW.ZIP");
       },
       {"NEW.ZIP"},
       {},
       {"1 Files added by scan\r\n"},
       {"qfx: warning: QEDIT.ZIP: not added, a duplicate of the record in area UTILS\n"}},
      {"two names differing only in case: the first gets the record",
       {"scan", "games"},
       [](const std::string& g, const std::string&) {
         // This needs a file system that tells case apart. CASE.TXT is created second and still
         // gets the record, so the order of creation does not decide; in bytes, C comes before c.
         Put(g + "case.txt");
         Put(g + "CASE.TXT");
       },
       {"CASE.TXT"},
       {},
       {"1 Files added by scan\r\n"},
       {"qfx: warning: case.txt: not added, its name differs only in case from CASE.TXT\n"}},
      {"no area named: every area of the catalogue",
       {"scan", "/q"},
       [](const std::string& g, const std::string& b) {
         // The areas follow each other in catalogue order, each with its own header and count.
         // TEXTS has nothing to add and still reports 0.
         Put(g + "G.TXT");
         Put(b + "/FILES/UTILS/U.TXT");
       },
       {"G.TXT"},
       {"U.TXT"},
       {kBanner + "GAMES FILES\\GAMES\\ - \r\n\r\n1 Files added by scan\r\n"
                  "UTILS FILES\\UTILS\\ - \r\n\r\n1 Files added by scan\r\n"
                  "TEXTS FILES\\TEXTS\\ - \r\n\r\n0 Files added by scan\r\n"}},
      {"no directory file: nothing created",
       {"scan", "texts"},
       [](const std::string&, const std::string& b) {
         // A missing directory file is no failure for scan: the status stays 0 although T.TXT is
         // waiting. refresh and flag end with status 2 in the same situation.
         std::remove((b + "/DIRS/TEXTS.DIR").c_str());
         Put(b + "/FILES/TEXTS/T.TXT");
       },
       {},
       {},
       {kBanner + "TEXTS FILES\\TEXTS\\ - \r\n\r\n0 Files added by scan: no directory file\r\n"}},
      {"a dry run shows the records and changes nothing",
       {"-n", "scan", "games"},
       [](const std::string& g, const std::string&) {
         // The listing and the count on standard output are those of a real run, yet games_added
         // is empty: no record may reach GAMES.DIR. Standard error names the files that would have
         // changed.
         Put(g + "RACE.7Z", archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", kDiz)}));
       },
       {},
       {},
       {"RACE.7Z ", "    SPACE RACE v2 - race the stars\r\n", "1 Files added by scan\r\n"},
       {"qfx: dry run: no board file was changed", "GAMES.DIR", "1 record added", "VERBOSE.DAT"}},
      {"an unknown option of scan ends the run before any area",
       {"scan", "games", "--skip-dupe"},
       [](const std::string& g, const std::string&) { Put(g + "NEW.ZIP"); },
       {},
       {},
       {},
       {"qfx: scan: unknown option '--skip-dupe' (did you mean '--skip-dupes'?); see qfx scan "
        "--help\n"},
       {},
       64},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    board::WriteSampleBoard(dir.path());
    // Runs before GAMES.DIR is read, so the bytes compared below already include whatever the case
    // set up.
    c.prepare(dir / "FILES/GAMES/", dir.path());
    const std::string games_before = board::ReadFile(dir / "DIRS/GAMES.DIR");
    BinaryResult run = RunBinary(c.args, dir.path());
    // The records there are untouched; new ones only follow them.
    EXPECT_EQ(board::ReadFile(dir / "DIRS/GAMES.DIR").substr(0, games_before.size()), games_before);
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& text : c.out_has) {
      EXPECT_NE(run.out.find(text), std::string::npos) << "missing: " << text << "\nin:\n"
                                                       << run.out;
    }
    for (const std::string& text : c.err_has) {
      EXPECT_NE(run.err.find(text), std::string::npos) << "missing: " << text << "\nin:\n"
                                                       << run.err;
    }
    // No control byte but the line ends reaches standard error.
    for (char byte : run.err) EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 32);
    std::map<std::string, FileEntry> added;
    std::vector<std::string> games_names;
    // Skips the four records of the sample board, so only what this run appended is collected, by
    // name and in file order.
    for (const FileEntry& e : RecordsAfter(dir / "DIRS/GAMES.DIR", kGamesRecords)) {
      games_names.push_back(e.name);
      added[e.name] = e;
    }
    // Compares the whole list, so a record too many fails the case just as a missing one does.
    EXPECT_EQ(games_names, c.games_added);
    std::vector<std::string> utils_names;
    for (const FileEntry& e : RecordsAfter(dir / "DIRS/UTILS.DIR", kUtilsRecords)) {
      utils_names.push_back(e.name);
    }
    EXPECT_EQ(utils_names, c.utils_added);
    for (const auto& [name, want] : c.described) {
      SCOPED_TRACE(name);
      // Must stop the test: added[name] below would otherwise insert an empty entry for a missing
      // name and compare against that.
      ASSERT_EQ(added.count(name), 1u);
      const FileEntry& e = added[name];
      EXPECT_EQ(e.description, want.description);
      EXPECT_EQ(board::LongText(dir.path(), e), want.long_text);
      // The record of a FILES.BBS line: validated and hatched, by the sysop.
      EXPECT_TRUE(e.flags.Has(Flag::kValidated));
      EXPECT_TRUE(e.flags.Has(Flag::kHatched));
      EXPECT_EQ(e.uploader_number, 1);
      EXPECT_EQ(e.uploader_name, "Sysop");
      EXPECT_EQ(e.downloads, 0);
    }
    // None of the cases gives /a, the option that asks for an announcement, so none may be
    // written.
    EXPECT_FALSE(board::FileExists(dir / "QFX-ANNOUNCE.TXT"));
  }
}

TEST(ScanBinaryTest, TheRecordTakesTheOptionsAsAddDoes) {
  TempDir dir;
  board::WriteSampleBoard(dir.path());
  Put(dir / "FILES/GAMES/BIG.BIN", std::string(5000, 'b'));
  // /#7 and /n replace the sysop as uploader, and the underscore in the name becomes a blank. /U
  // leaves out the validated flag that a scanned record otherwise gets.
  BinaryResult run =
      RunBinary({"scan", "games", "/#7", "/nJane_Doe", "/F", "/U", "/p3"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<FileEntry> added = RecordsAfter(dir / "DIRS/GAMES.DIR", kGamesRecords);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].size, 5000);
  // The points come from /p3 and not from the file's 5000 bytes.
  EXPECT_EQ(added[0].points, 3);
  EXPECT_EQ(added[0].uploader_number, 7);
  EXPECT_EQ(added[0].uploader_name, "Jane Doe");
  EXPECT_TRUE(added[0].flags.Has(Flag::kFree));
  EXPECT_FALSE(added[0].flags.Has(Flag::kValidated));
}

// Both passes add the same two records; only the long texts tell them apart, so these show whether
// the option reached add.
TEST(ScanBinaryTest, AllFormatsGivesAddTheSameRecognition) {
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "--all-formats" : "the board's endings");
    TempDir dir;
    board::WriteSampleBoard(dir.path());
    Put(dir / "FILES/GAMES/RACE.7Z", archive::SevenZipBytes({MemberFile("FILE_ID.DIZ", kDiz)}));
    // A ZIP named .LZH: the board's way reads it as LHA and finds nothing.
    Put(dir / "FILES/GAMES/ZIPPED.LZH", archive::ZipWithDiz(kDiz));
    Put(dir / "FILES/GAMES/FILES.BBS",
        "RACE.7Z       The race\r\nZIPPED.LZH    A ZIP in disguise\r\n");
    std::vector<std::string> args = {"add", "games", "/q"};
    // Goes in front of the command word, since this is an option of the program as a whole here
    // and not one of add's slash options.
    if (all) args.insert(args.begin(), "--all-formats");
    BinaryResult run = RunBinary(args, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2 Files added, deleting FILES.BBS"), std::string::npos) << run.out;
    std::vector<FileEntry> added = RecordsAfter(dir / "DIRS/GAMES.DIR", kGamesRecords);
    ASSERT_EQ(added.size(), 2u);
    for (const FileEntry& e : added) {
      SCOPED_TRACE(e.name);
      // With the option both archives give their text, the ZIP named .LZH too, so content decides
      // there and not the ending. Without it neither does: the 7z is not looked into and the ZIP
      // is read as the wrong kind.
      EXPECT_EQ(board::LongText(dir.path(), e), all ? kStoredDiz : "(none)");
    }
  }
}

}  // namespace
}  // namespace qfx
