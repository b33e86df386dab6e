// qfx export as a user and a web browser meet it: the built binary on the
// sample board, its JSON checked against the schema and against what list
// shows, its site parsed by html5lib, served over HTTP and rendered by
// headless Chromium.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <future>
#include <map>
#include <set>
#include <sstream>

#include "present/export_text.h"
#include "support/board_builder.h"
#include "support/export_checks.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RunBinary;
using testkit::RunProgram;
using testkit::TempDir;

// Exports a sample board as JSON and as a site, then judges the results with tools outside the
// binary: Python checkers, the list command, ls and this browser. SetUp builds the board and adds
// a record full of escape sequences and markup, which later tests look for in converted form. For
// JSON, the checker's tab-separated output is parsed into Exported values and turned back into the
// lines list would print. The site tests first put files on disk under the board's FILES directory
// where they need links. Tests skip when a tool they depend on is not installed.
constexpr const char* kChromium = "/usr/bin/chromium";

// A record an uploader drew in CP437 with ANSI colours, a window-title
// sequence and some markup, uploaded after the sample board's others.
void AddArtRecord(const std::string& board_dir) {
  // The current content is read first because the new text goes after it: its old size becomes the
  // record's offset. The board must therefore exist already.
  std::string verbose = board::ReadFile(board_dir + "/DATA/VERBOSE.DAT");
  // The literal is broken after \x07 because a hex escape takes in all the hex digits that follow,
  // and the C, a and f of "Caf" are hex digits.
  std::string text =
      "\xC9\xCD\xCD\xCD\xCD\xBB\r"
      "\xBA\x1B[5;33mDEMO\x1B[0m\xBA\r"
      "\xC8\xCD\xCD\xCD\xCD\xBC\r"
      "\x1B]0;owned\x07"
      "Caf\x82 \"quoted\" back\\slash & <b>bold</b>\r";
  FileEntry art =
      board::MakeEntry("ANSIART.ZIP", 31337, "\x1B[1;31mHot\x1B[0m <script>alert(1)</script>");
  art.verbose_offset = static_cast<int32_t>(verbose.size());
  art.verbose_length = static_cast<uint16_t>(text.size());
  art.flags.Add(Flag::kFree);
  art.uploader_name = "Ren\x82";
  // The arguments are month, day and year, so this is April 1, 1994.
  art.added_day = DayFromDate(4, 1, 1994);
  board::WriteFile(board_dir + "/DATA/VERBOSE.DAT", verbose + text);
  // The record goes after those already in GAMES.DIR, which gives it the last place in its area;
  // the JSON test finds it by its index.
  board::WriteFile(board_dir + "/DIRS/GAMES.DIR",
                   board::ReadFile(board_dir + "/DIRS/GAMES.DIR") + board::EntryBytes(art));
}

// Empty pieces are kept: "a,,b" gives three pieces, a text ending in the separator gives an empty
// last piece, and an empty text gives one empty piece rather than none.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + separator.size()) {
    pieces.push_back(text.substr(start, at - start));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// One file of the export as the checker prints it.
struct Exported {
  // The order of the members is that of the checker's columns, because ParseChecked fills them by
  // position. Everything stays text, so it can be set beside list's output without conversion.
  std::string area, name, size, points, downloads, file_date, uploaded, expires, uploader_number,
      uploader_name, flags, description;
  std::vector<std::string> long_lines;
};

std::vector<Exported> ParseChecked(const std::string& out) {
  std::vector<Exported> files;
  for (const std::string& line : Split(out, "\n")) {
    if (line.empty()) continue;
    std::vector<std::string> f = Split(line, "\t");
    // A line with the wrong number of columns is reported and then left out, so the indexing below
    // stays within the 13 pieces.
    EXPECT_EQ(f.size(), 13u) << line;
    if (f.size() != 13) continue;
    Exported e{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], {}};
    // An empty column means no long description. Splitting it would give one empty line, which
    // ListLines would then expect list to show.
    if (!f[12].empty()) e.long_lines = Split(f[12], "\x1f");
    files.push_back(std::move(e));
  }
  return files;
}

// YYYY-MM-DD as list writes it, MM-DD-YYYY.
std::string ListDate(const std::string& iso) {
  // "1994-04-01" becomes "04-01-1994". The text must have the full form, since substr throws when
  // it starts beyond the end.
  return iso.substr(5, 2) + "-" + iso.substr(8, 2) + "-" + iso.substr(0, 4);
}

// The flag words list /f shows, in its order, from the export's names.
std::string ListFlags(const std::string& names) {
  std::set<std::string> set;
  // The names go into a set, so their order in the export does not matter: "free,validated" still
  // gives "Val Free ", in the order of the table below.
  for (const std::string& n : Split(names, ",")) set.insert(n);
  std::string words;
  for (auto [name, word] : {std::pair{"validated", "Val "},
                            {"offline", "Off "},
                            {"resume", "Res "},
                            {"hatched", "Hat "},
                            {"protected", "Pro "},
                            {"free", "Free "}}) {
    // Every word carries its own trailing space, and the last one keeps it. The lines are compared
    // whole, so the space has to be there.
    if (set.count(name)) words += word;
  }
  return words;
}

std::string Padded(const std::string& text, size_t width, bool left) {
  // Text as wide as the column or wider is returned whole, never cut. Padded("DOOM12.ZIP", 16,
  // true) adds 6 spaces on the right, and with false they would go on the left.
  if (text.size() >= width) return text;
  std::string pad(width - text.size(), ' ');
  return left ? text + pad : pad + text;
}

// The lines list shows for an exported file.
std::vector<std::string> ListLines(const Exported& e) {
  std::vector<std::string> lines;
  // The widths and the spacing copy list's layout exactly, since the comparison is between whole
  // lines.
  lines.push_back(Padded(e.name, 16, true) + Padded(e.size, 8, false) + " bytes  " +
                  Padded(e.points, 4, false) + " pts  " + e.downloads + " dl'ed  " +
                  ListDate(e.file_date) + "  " + ListFlags(e.flags));
  lines.push_back("    User #" + e.uploader_number + ", " + e.uploader_name + " on " +
                  ListDate(e.uploaded) + "/" + ListDate(e.expires));
  // An empty description gives no line at all, so the long description then follows the uploader's
  // line directly.
  if (!e.description.empty()) lines.push_back("    " + e.description);
  for (const std::string& l : e.long_lines) lines.push_back("    " + l);
  return lines;
}

class ExportE2eTest : public ::testing::Test {
 protected:
  // The art record needs the sample board's files in place, because it is appended to two of them.
  void SetUp() override {
    board::WriteSampleBoard(board_dir());
    AddArtRecord(board_dir());
  }
  void TearDown() override {
    // The scratch directory goes whatever the tests made read-only.
    ::system(("chmod -R u+w " + dir_.path() + " 2>/dev/null").c_str());
  }
  // The board is a subdirectory, so exported files can lie beside it in the same scratch directory
  // without becoming part of it.
  std::string board_dir() const { return dir_ / "board"; }

  // The export as the checker reads it; skipped where it cannot run.
  std::vector<Exported> CheckedJson(const std::string& path) {
    testkit::CheckResult check = testkit::CheckJsonDocument(path);
    if (check.status == testkit::kCheckerUnavailable) return {};
    EXPECT_EQ(check.status, 0) << check.out;
    return ParseChecked(check.out);
  }

  TempDir dir_;
};

TEST_F(ExportE2eTest, JsonMatchesTheSchemaAndWhatListShows) {
  if (!testkit::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  std::string json_path = dir_ / "export.json";
  // The fourth argument sends standard output to a file, which the checker then reads by its path.
  BinaryResult r = RunBinary({"export", "--format=json"}, board_dir(), {}, json_path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string document = board::ReadFile(json_path);
  // The art record holds several escape sequences, so a single byte left over would show a field
  // that was not converted.
  EXPECT_EQ(document.find('\x1B'), std::string::npos) << "an escape byte got through";
  testkit::CheckResult check = testkit::CheckJsonDocument(json_path);
  if (check.status == testkit::kCheckerUnavailable) GTEST_SKIP() << check.out;
  ASSERT_EQ(check.status, 0) << check.out;
  std::vector<Exported> files = ParseChecked(check.out);
  ASSERT_EQ(files.size(), 7u);

  // The art, converted: box drawing kept, colours and the title sequence gone.
  const Exported& art = files[4];
  EXPECT_EQ(art.name, "ANSIART.ZIP");
  EXPECT_EQ(art.description, "Hot <script>alert(1)</script>");
  EXPECT_EQ(art.uploader_name, "Ren\u00E9");
  // Bytes C9, CD and BB turn into U+2554, U+2550 and U+2557. The title sequence disappears
  // together with its text "owned", so the last line starts at "Caf".
  EXPECT_EQ(art.long_lines,
            (std::vector<std::string>{"\u2554\u2550\u2550\u2550\u2550\u2557", "\u2551DEMO\u2551",
                                      "\u255A\u2550\u2550\u2550\u2550\u255D",
                                      "Caf\u00E9 \"quoted\" back\\slash & <b>bold</b>"}));

  // Every field of every record, against list /u /f of the same board,
  // its CP437 output converted the same way.
  BinaryResult list = RunBinary({"list", "GAMES", "UTILS", "TEXTS", "/u", "/f"}, board_dir());
  ASSERT_EQ(list.status, 0);
  std::vector<std::string> shown;
  // The output is split before it is converted, so each entry of `shown` stands for exactly one
  // line of list's output.
  for (const std::string& line : Split(list.out, "\r\n")) {
    std::string converted;
    AppendExportText(converted, line);
    shown.push_back(converted);
  }
  for (const Exported& e : files) {
    std::vector<std::string> want = ListLines(e);
    // std::search wants the lines next to each other and in order, so a record whose fields are
    // spread over two listed records does not pass.
    auto at = std::search(shown.begin(), shown.end(), want.begin(), want.end());
    EXPECT_NE(at, shown.end()) << "list shows no record like this export of " << e.area << "/"
                               << e.name << ":\n"
                               << testing::PrintToString(want);
  }
}

TEST_F(ExportE2eTest, JsonIntoAFileLeavesStandardOutputEmpty) {
  std::string path = dir_ / "out/files.json";
  ::mkdir((dir_ / "out").c_str(), 0755);
  // The file exists beforehand with other content, so the test also shows that an export replaces
  // it.
  board::WriteFile(dir_ / "out/files.json", "old");
  BinaryResult r =
      RunBinary({"export", "--format", "json", "--output", path, "GAMES"}, board_dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(board::ReadFile(path).rfind("{\n  \"format\": \"qfx-export\"", 0), 0u);
  // -A lists names that start with a dot as well, so a hidden temporary file would show up here.
  BinaryResult ls = RunProgram("/bin/ls", {"-A", dir_ / "out"}, "/");
  EXPECT_EQ(ls.out, "files.json\n") << "no temporary file left";
}

TEST_F(ExportE2eTest, ReadOnlyBoardExportsTheSame) {
  if (!testkit::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  // Exported while the board can still be written, to have something to compare the read-only
  // export with.
  BinaryResult writable = RunBinary({"export", "--format=json"}, board_dir());
  ASSERT_EQ(writable.status, 0) << writable.err;
  ASSERT_EQ(::system(("chmod -R a-w " + board_dir()).c_str()), 0);

  // A check of the test's own setup: list fails with 5, which shows that the permissions really
  // are in the way when export succeeds below.
  BinaryResult list = RunBinary({"list", "GAMES"}, board_dir());
  EXPECT_EQ(list.status, 5) << "the board is read-only for the board's own commands";

  BinaryResult r = RunBinary({"export", "--format=json"}, board_dir());
  ASSERT_EQ(r.status, 0) << r.err;
  // The time of the export differs between the two runs, so the text from "exported" up to the
  // next closing brace is cut out. Both documents must have that key, since erase throws when it
  // starts at npos.
  auto without_stamp = [](std::string text) {
    size_t at = text.find("\"exported\": ");
    return text.erase(at, text.find('}', at) - at);
  };
  EXPECT_EQ(without_stamp(r.out), without_stamp(writable.out));
  // The site lies outside the board directory, which is read-only by now.
  std::string site = dir_ / "site";
  BinaryResult html = RunBinary({"export", "--format=html", "--output=" + site}, board_dir());
  EXPECT_EQ(html.status, 0) << html.err;
  EXPECT_TRUE(board::FileExists(site + "/games.html"));
}

TEST_F(ExportE2eTest, AnotherUserWhoMayOnlyReadTheBoardExportsIt) {
  if (::geteuid() != 0 || !board::FileExists("/usr/bin/setpriv")) {
    GTEST_SKIP() << "needs root and setpriv to run as nobody";
  }
  // The board stays writable for its owner; nobody may only read it.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  // setpriv drops to user and group 65534 and clears the supplementary groups, then starts the
  // binary named last. Groups left over from root could otherwise still grant access.
  std::vector<std::string> as_nobody{"--reuid=65534", "--regid=65534", "--clear-groups",
                                     QFX_BINARY};
  auto run = [&](std::vector<std::string> args) {
    std::vector<std::string> all = as_nobody;
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/setpriv", all, board_dir());
  };
  // The probe has two uses: it shows whether the binary can be started as this user at all, and
  // its status 5 then proves that the user has no write access to the board.
  BinaryResult probe = run({"list", "GAMES"});
  if (probe.status == 126 || probe.status == 127 || probe.err.find("setpriv") != std::string::npos)
    GTEST_SKIP() << "cannot run as nobody here: " << probe.err;
  EXPECT_EQ(probe.status, 5) << "nobody cannot open the board to write";

  // The document goes to standard output because this user has no right to create a file in the
  // scratch directory.
  BinaryResult r = run({"export", "--format=json", "GAMES"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"name\": \"ANSIART.ZIP\""), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST_F(ExportE2eTest, SiteIsValidHtml5AndLeavesOtherFilesAlone) {
  if (!testkit::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  std::string site = dir_ / "site";
  ::mkdir(site.c_str(), 0755);
  board::WriteFile(site + "/notes.txt", "the sysop's own");
  board::WriteFile(site + "/index.html", "<p>my own page</p>");
  // One area loses its directory file, so the export also has to cope with that: texts.html is
  // still written, and the index says that there is no directory file.
  std::remove((board_dir() + "/DIRS/TEXTS.DIR").c_str());

  // A page of the site's names that qfx did not write stops the export.
  BinaryResult refused = RunBinary({"export", "--format=html", "--output=" + site}, board_dir());
  EXPECT_EQ(refused.status, 5);
  EXPECT_NE(refused.err.find(site + "/index.html is there and was not written by qfx export"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(board::ReadFile(site + "/index.html"), "<p>my own page</p>");
  // One foreign page stops the whole export: no other page has been put in place either.
  EXPECT_FALSE(board::FileExists(site + "/games.html"));

  std::remove((site + "/index.html").c_str());
  // The link points to a file that does not exist. Writing through it would create that file,
  // which is what the check for "elsewhere" looks for.
  ASSERT_EQ(::symlink((dir_ / "elsewhere").c_str(), (site + "/utils.html").c_str()), 0);
  BinaryResult linked = RunBinary({"export", "--format=html", "--output=" + site}, board_dir());
  EXPECT_EQ(linked.status, 5) << "a link in a page's place is not followed";
  EXPECT_FALSE(board::FileExists(dir_ / "elsewhere"));
  // The link has to go before the exports below, which would be refused for the same reason.
  std::remove((site + "/utils.html").c_str());

  // Twice: the second export replaces what the first wrote.
  for (int run = 0; run < 2; ++run) {
    BinaryResult r = RunBinary(
        {"export", "--format=html", "--output=" + site, "--link-prefix=https://bbs.example/files/"},
        board_dir());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(board::ReadFile(site + "/notes.txt"), "the sysop's own");
  // The listing is compared whole, so a leftover temporary file fails it just as a missing page
  // does.
  BinaryResult ls = RunProgram("/bin/ls", {"-A", site}, "/");
  EXPECT_EQ(ls.out,
            "games.html\nindex.html\nnew-files.html\nnotes.txt\nstyle.css\ntexts.html\n"
            "utils.html\n");
  EXPECT_NE(board::ReadFile(site + "/index.html").find("no directory file"), std::string::npos);

  testkit::CheckResult check =
      testkit::CheckHtmlPages({site + "/index.html", site + "/games.html", site + "/utils.html",
                               site + "/texts.html", site + "/new-files.html"});
  if (check.status == testkit::kCheckerUnavailable) GTEST_SKIP() << check.out;
  EXPECT_EQ(check.status, 0) << check.out;
}

// The files of the sample board's records, as a Linux copy of a board
// often names them, and a record whose art is as wide as a DOS screen.
void LayOutFilesOnDisk(const std::string& board_dir) {
  // The names on disk differ in case from those in the records: TETRIS.ARJ is Tetris.Arj here.
  // Links must use the spelling on disk, or they would break on a file system that tells case
  // apart.
  board::WriteFile(board_dir + "/FILES/GAMES/doom12.zip", "doom");
  board::WriteFile(board_dir + "/FILES/GAMES/Tetris.Arj", "tetris");
  board::WriteFile(board_dir + "/FILES/GAMES/AnsiArt.zip", "art");
  board::WriteFile(board_dir + "/FILES/UTILS/pkz204g.zip", "pkzip");
  board::WriteFile(board_dir + "/FILES/UTILS/WIDEART.ZIP", "wide");
  // Read again at this point, after SetUp has added its art, so the offset is counted from the
  // true end and writing the file back loses nothing.
  std::string verbose = board::ReadFile(board_dir + "/DATA/VERBOSE.DAT");
  // Both lines are 79 characters wide once the colour codes are gone: 79 blocks in the first, and
  // 30 + 23 + 26 in the second.
  std::string text = "\x1B[1;35m" + std::string(79, '\xDB') + "\x1B[0m\r" +
                     std::string(30, '\xB0') + " eighty columns of art " + std::string(26, '\xB1') +
                     "\r";
  FileEntry wide = board::MakeEntry("WIDEART.ZIP", 8000, "Art as wide as the screen");
  wide.verbose_offset = static_cast<int32_t>(verbose.size());
  wide.verbose_length = static_cast<uint16_t>(text.size());
  board::WriteFile(board_dir + "/DATA/VERBOSE.DAT", verbose + text);
  board::WriteFile(board_dir + "/DIRS/UTILS.DIR",
                   board::ReadFile(board_dir + "/DIRS/UTILS.DIR") + board::EntryBytes(wide));
}

// A page rendered by headless Chromium from file://, its DOM as built.
BinaryResult RenderedDom(const std::string& profile, const std::string& url) {
  // timeout ends a browser that hangs after 30 seconds and gives a status other than 0, so the
  // test fails instead of waiting. Chromium refuses to run as root without --no-sandbox. The
  // profile directory must not be shared by browsers running at the same time.
  return RunProgram("/usr/bin/timeout",
                    {"30", kChromium, "--headless", "--no-sandbox", "--disable-gpu",
                     "--no-first-run", "--user-data-dir=" + profile, "--dump-dom", url},
                    "/");
}

BinaryResult SiteCheck(std::vector<std::string> args) {
  // The script's path has to come first: Python takes it as the program and passes the rest on to
  // it.
  args.insert(args.begin(), QFX_SITE_CHECK);
  return RunProgram("/usr/bin/python3", args, "/");
}

// Headless Chromium renders the site from file://; the test reads the DOM
// it built.
TEST_F(ExportE2eTest, ChromiumShowsEveryFileAndItsDescription) {
  if (!board::FileExists(kChromium)) {
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps --test installs it)";
  }
  LayOutFilesOnDisk(board_dir());
  std::string site = dir_ / "site";
  BinaryResult r = RunBinary({"export", "--format=html", "--output=" + site,
                              "--link-prefix=https://bbs.example/files/", "--title=The Dungeon"},
                             board_dir());
  ASSERT_EQ(r.status, 0) << r.err;

  // The two pages are rendered at the same time to save waiting, with separate profiles p1 and p2.
  // index.get() waits for the second thread before its result is read.
  auto index = std::async(std::launch::async, [&] {
    return RenderedDom(dir_ / "p1", "file://" + site + "/index.html");
  });
  BinaryResult games_dom = RenderedDom(dir_ / "p2", "file://" + site + "/games.html");
  BinaryResult index_dom = index.get();
  ASSERT_EQ(index_dom.status, 0) << index_dom.err;
  ASSERT_EQ(games_dom.status, 0) << games_dom.err;

  EXPECT_NE(index_dom.out.find("<h1>The Dungeon</h1>"), std::string::npos);
  for (const char* title :
       {"Games and Amusements", "Disk and File Utilities", "Text Files and Magazines"}) {
    EXPECT_NE(index_dom.out.find(title), std::string::npos) << title;
  }
  // NEWGAME.LZH awaits validation: callers do not see it, nor does the page.
  EXPECT_NE(index_dom.out.find("<td class=\"num\">4</td>"), std::string::npos) << index_dom.out;

  const std::string& dom = games_dom.out;
  struct Shown {
    const char* name;
    // The path is given as the file is spelled on disk, while the link's text keeps the name from
    // the record.
    const char* link;  // none for a file that is not on disk, or offline
    const char* description;
  } files[] = {
      {"DOOM12.ZIP", "GAMES/doom12.zip", "Doom shareware version 1.2"},
      {"TETRIS.ARJ", "GAMES/Tetris.Arj", "Falling blocks"},
      {"OLDGAME.ARC", nullptr, ""},
      {"ANSIART.ZIP", "GAMES/AnsiArt.zip", "Hot &lt;script&gt;alert(1)&lt;/script&gt;"},
  };
  for (const Shown& f : files) {
    if (f.link != nullptr) {
      EXPECT_NE(dom.find("<a href=\"https://bbs.example/files/" + std::string(f.link) + "\">" +
                         f.name + "</a>"),
                std::string::npos)
          << f.name << "\n"
          << dom;
    } else {
      // Without a link the name stands directly in its table cell, so this pattern would not match
      // a linked name.
      EXPECT_NE(dom.find("<td class=\"name\">" + std::string(f.name) + "</td>"), std::string::npos)
          << f.name;
    }
    // The empty description of OLDGAME.ARC is found in any text, so for that file the line checks
    // nothing.
    EXPECT_NE(dom.find(f.description), std::string::npos) << f.description;
  }
  // The blank line inside the description has to survive, and the text ends right at the closing
  // tag, without an extra line break.
  EXPECT_NE(dom.find("The first nine levels\n\nRequires a 386</pre>"), std::string::npos);
  EXPECT_NE(dom.find("\u2554\u2550\u2550\u2550\u2550\u2557\n\u2551DEMO\u2551\n"), std::string::npos)
      << dom;
  EXPECT_NE(dom.find("&amp; &lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
  // Chromium writes a literal "<" in text back as &lt;, so this string can appear only if an
  // element was really created. The same holds for "<b>" below.
  EXPECT_EQ(dom.find("<script"), std::string::npos) << "a description became a script";
  EXPECT_EQ(dom.find("NEWGAME.LZH"), std::string::npos) << "an unvalidated file is on the page";
  EXPECT_EQ(dom.find("<b>"), std::string::npos);
  EXPECT_EQ(dom.find("hatched"), std::string::npos) << "the sysop's flags stay the sysop's";
}

// At 360 px and at 1280 px, measured in the DOM Chromium laid out: the page
// never scrolls sideways, the art scrolls in its own box, the description
// goes under the name on a phone; screenshots of both are kept under the
// build directory for people, and looked at.
TEST_F(ExportE2eTest, ThePagesFitFrom360PxWideUp) {
  if (!board::FileExists(kChromium)) {
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps installs it)";
  }
  LayOutFilesOnDisk(board_dir());
  std::string site = dir_ / "site";
  // With two files to a page, the four visible files of GAMES fill games.html and
  // games-page2.html, so the layout check also covers follow-on pages.
  BinaryResult r = RunBinary({"export", "--format=html", "--output=" + site, "--page-size=2",
                              "--link-prefix=files/", "--title=The Dungeon BBS"},
                             board_dir());
  ASSERT_EQ(r.status, 0) << r.err;
  // This directory is not part of the scratch directory, so the screenshots are still there after
  // the test.
  std::string artifacts = QFX_TEST_ARTIFACTS;
  ::mkdir(artifacts.c_str(), 0755);
  BinaryResult check =
      SiteCheck({"layout", site, kChromium, dir_.path(), artifacts, "utils-page2.html",
                 "games.html", "games-page2.html", "index.html", "new-files.html"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// Served as --link-prefix lays it out (files/ beside the pages leading to
// the board's file areas), every link of every page reaches a file.
TEST_F(ExportE2eTest, EveryLinkReachesAFileOfTheBoard) {
  if (!testkit::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  LayOutFilesOnDisk(board_dir());
  std::string site = dir_ / "site";
  BinaryResult r = RunBinary(
      {"export", "--format=html", "--output=" + site, "--page-size=2", "--link-prefix=files/"},
      board_dir());
  ASSERT_EQ(r.status, 0) << r.err;
  // The prefix "files/" now leads through this link to the board: files/GAMES/doom12.zip reaches
  // FILES/GAMES/doom12.zip. The link is made after the export, which needs no such directory
  // itself.
  ASSERT_EQ(::symlink((board_dir() + "/FILES").c_str(), (site + "/files").c_str()), 0);
  BinaryResult check = SiteCheck({"links", site});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  std::string games = board::ReadFile(site + "/games.html");
  EXPECT_NE(games.find("<a href=\"files/GAMES/doom12.zip\">DOOM12.ZIP</a>"), std::string::npos)
      << games;
  // Not on disk, or flagged Offline: no link, and said so.
  EXPECT_NE(board::ReadFile(site + "/games-page2.html").find("<td class=\"name\">OLDGAME.ARC</td>"),
            std::string::npos);
  // QEDIT.ZIP is not among the files LayOutFilesOnDisk writes, so its name must stand without a
  // link.
  EXPECT_NE(board::ReadFile(site + "/utils.html").find("<td class=\"name\">QEDIT.ZIP</td>"),
            std::string::npos);
}

// A board of 20,000 records: pages of 500, each record on exactly one of
// them, the pages valid HTML5 and their links whole, the new files of
// the last two weeks on a page of their own, in little memory.
TEST_F(ExportE2eTest, TheSiteOfABoardOf20000Records) {
  if (!testkit::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_mon counts from 0 and tm_year from 1900, hence the corrections.
  DayNumber today = DayFromDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  constexpr int kRecords = 20000;
  std::string verbose = board::ReadFile(board_dir() + "/DATA/VERBOSE.DAT");
  std::string records;
  for (int n = 0; n < kRecords; ++n) {
    char name[16];
    // The name always has 10 characters, "F00000.ZIP" to "F19999.ZIP", so it fits the buffer and
    // can be cut out of a page by its length.
    std::snprintf(name, sizeof name, "F%05d.ZIP", n);
    FileEntry entry =
        board::MakeEntry(name, 1000 + n, "\x1B[32mRecord\x1B[0m " + std::to_string(n));
    // Every thousandth record, 20 in all, is three days old, well inside the two weeks even if
    // midnight passes during the test. The others fall on January 1, 1993 or up to 199 days later.
    entry.added_day = n % 1000 == 0 ? today - 3 : DayFromDate(1, 1, 1993) + n / 100;
    std::string text = "\xC9\xCD\xCD\xBB line one of " + std::to_string(n) + "\r\xC8\xCD\xCD\xBC\r";
    entry.verbose_offset = static_cast<int32_t>(verbose.size());
    entry.verbose_length = static_cast<uint16_t>(text.size());
    verbose += text;
    records += board::EntryBytes(entry);
  }
  board::WriteFile(board_dir() + "/DATA/VERBOSE.DAT", verbose);
  // This replaces the area's directory file, so TEXTS holds exactly the 20,000 new records and the
  // page counts below come out even.
  board::WriteFile(board_dir() + "/DIRS/TEXTS.DIR", records);

  std::string site = dir_ / "site";
  BinaryResult r =
      RunBinary({"export", "--format=html", "--output=" + site, "TEXTS", "GAMES"}, board_dir());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> pages{"texts.html"};
  // 20,000 records at 500 to a page make 40 pages, the first of which has no number in its name.
  for (int page = 2; page <= 40; ++page)
    pages.push_back("texts-page" + std::to_string(page) + ".html");
  EXPECT_FALSE(board::FileExists(site + "/texts-page41.html"));
  std::map<std::string, int> seen;
  for (const std::string& page : pages) {
    std::string text = board::ReadFile(site + "/" + page);
    size_t rows = 0;
    for (size_t at = 0; (at = text.find("<td class=\"name\">F", at)) != std::string::npos; ++rows) {
      // The pattern is 18 characters long and ends in F. Moving on by 17 stops at that F, so the
      // 10 characters from there are the name. No TEXTS file is on disk, so the names carry no
      // link.
      at += 17;
      ++seen[text.substr(at, 10)];
    }
    EXPECT_EQ(rows, 500u) << page;
  }
  // Together with the count of 1 for each name below, this shows that no record is lost or
  // repeated where one page ends and the next begins.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kRecords));
  for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << name;

  std::string fresh = board::ReadFile(site + "/new-files.html");
  EXPECT_NE(fresh.find("20 files uploaded on or after"), std::string::npos) << fresh;
  EXPECT_LT(fresh.find("F00000.ZIP"), fresh.find("F19000.ZIP"));
  // Record 19000 is the newest files' last one: 19000 / 500 = 38 full pages come before it, so it
  // stands on page 39.
  EXPECT_NE(fresh.find("<a href=\"texts-page39.html\">TEXTS</a>"), std::string::npos);

  testkit::CheckResult valid = testkit::CheckHtmlPages(
      {site + "/texts.html", site + "/texts-page20.html", site + "/texts-page40.html",
       site + "/new-files.html", site + "/index.html"});
  // A checker that is not available is passed over instead of skipping the test, so the link and
  // file-limit checks still run.
  if (valid.status != testkit::kCheckerUnavailable) {
    EXPECT_EQ(valid.status, 0) << valid.out;
  }
  BinaryResult links = SiteCheck({"links", site});
  EXPECT_EQ(links.status, 0) << links.out << links.err;

  // With few files allowed open, the pages are put in place a few at a
  // time: the same site, no temporary file left.
  if (!board::FileExists("/usr/bin/prlimit")) return;
  std::string few = dir_ / "few";
  // The limit of 64 open files is set both soft and hard, so the binary cannot raise it again. The
  // export goes to a second directory to be compared with the first.
  BinaryResult limited = RunProgram("/usr/bin/prlimit",
                                    {"--nofile=64:64", QFX_BINARY, "export", "--format=html",
                                     "--output=" + few, "TEXTS", "GAMES"},
                                    board_dir());
  ASSERT_EQ(limited.status, 0) << limited.err;
  BinaryResult listing = RunProgram("/bin/ls", {"-A", site}, "/");
  EXPECT_EQ(RunProgram("/bin/ls", {"-A", few}, "/").out, listing.out);
  // 40 pages of TEXTS, then games.html, index.html, new-files.html and style.css make 44 names.
  EXPECT_EQ(std::count(listing.out.begin(), listing.out.end(), '\n'), 44) << listing.out;
  for (const std::string& page : pages) {
    EXPECT_EQ(board::ReadFile(few + "/" + page).size(), board::ReadFile(site + "/" + page).size())
        << page;
  }
}

}  // namespace
}  // namespace qfx
