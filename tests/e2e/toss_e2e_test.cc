// The built binary's toss on the sample board: which TICs are tossed, held
// or put in BAD, what each line says, and what the board holds after.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/day_number.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/run_helpers.h"
#include "support/tic_builder.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;
using testkit::BinaryResult;
using testkit::RunBinary;
using testkit::TempDir;

// GAMES_ECHO has no /R and UTILS_ECHO has it, so the cases choose a tag to get either replacing
// rule. LOST_ECHO leads to an area that the catalogue lacks. No HOLD line is given, so the 48
// hours in the expected messages are the program's own default.
const std::vector<std::string> kConfig = {
    "; the test board's echoes",
    "INBOUND IN",
    "PASSWORD 2:280/999 Secret",
    "AREA GAMES_ECHO GAMES",
    "AREA UTILS_ECHO UTILS /R 42 Jane Q Uploader",
    "AREA TEXTS_ECHO TEXTS",
    "AREA LOST_ECHO NOWHERE",
};

// The lines end in CR LF here, while the stored long text is expected with a bare CR after each
// line.
const std::string kWolfDiz = "WOLFENSTEIN 3D\r\nShareware episode\r\n";
// Built from kWolfDiz, so it has to stay below it: objects at namespace scope in one file are
// initialised in the order they are defined.
const std::string kWolf = archive::ZipWithDiz(kWolfDiz);

// A board of its own for one case, and what a case looks at afterwards.
class Echo {
 public:
  // Each Echo owns a fresh temporary directory, so nothing one case tosses can be seen by the
  // next.
  explicit Echo(const std::vector<std::string>& config) {
    tic::WriteTossBoard(dir_.path(), config);
  }

  const std::string& board() const { return dir_.path(); }
  // Without a name this gives the inbound directory itself, with a trailing slash; Drop passes it
  // on in that form.
  std::string In(const std::string& name = "") const { return dir_ / ("IN/" + name); }
  std::string Games(const std::string& name = "") const { return dir_ / ("FILES/GAMES/" + name); }
  std::vector<FileEntry> Records(const std::string& area) const {
    return board::Records(dir_ / ("DIRS/" + area + ".DIR"));
  }
  // Returns the long description that the entry points to, read from this board's store, with CR
  // line ends.
  std::string LongText(const FileEntry& entry) const { return board::LongText(board(), entry); }
  bool Has(const std::string& relative) const { return board::FileExists(dir_ / relative); }

  // Without a file only the TIC is dropped, which is how the cases set up a file that has not
  // arrived, or one they put in place themselves.
  void Drop(const std::string& tic_name, const tic::Fields& fields,
            const std::optional<std::string>& file = std::nullopt) const {
    tic::Drop(In(), tic_name, fields, file);
  }
  // The file, and a TIC for it, of WOLF3D.ZIP.
  void DropWolf(tic::Fields fields = {}, const std::string& tic_name = "WOLF.TIC") const {
    // The fields come by value so that the gaps can be filled here. A File or Desc the case has
    // set stays, but the contents are kWolf whatever the name: the dry run test drops them as
    // BAD.ZIP.
    if (fields.file.empty()) fields.file = "WOLF3D.ZIP";
    if (fields.desc.empty()) fields.desc = "Wolfenstein 3D";
    Drop(tic_name, fields, kWolf);
  }
  // Counts back from the moment of the call, so an age near the HOLD limit needs some slack for
  // the time the binary takes to start; the cases use 47 and 49 around 48.
  void Age(const std::string& path, double hours) const {
    tic::SetAge(path, static_cast<int64_t>(std::time(nullptr)), hours);
  }

 private:
  TempDir dir_;
};

// Standard output is compared whole, so one extra, missing or reordered line fails the case. Each
// line ends in CR LF there, unlike the warnings on standard error, which end in LF.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// One row of the table below. The status is 1 as soon as one TIC is bad; a held one leaves it at
// 0. A null check means that status and output are all the case looks at.
struct TossCase {
  const char* label;
  std::function<void(Echo&)> setup;
  std::vector<std::string> args;  // after "toss"
  int status;
  std::vector<std::string> out;  // every line of standard output
  std::function<void(Echo&)> check;
};

// Whether a TIC is held or bad turns on whether waiting could still help. A missing file, or one
// shorter than its Size, may still be arriving and is held; one a byte longer than its Size cannot
// come right and is bad at once. The lambdas capture locals of this function by reference, so the
// table must not outlive it.
TEST(TossE2eTest, EachStepOfATicAsTheBoardSeesIt) {
  // Records of the sample board before any toss.
  const size_t kGames = 4, kUtils = 2;
  // A fixed value in place of the sum worked out from the contents; the message must show both,
  // the computed one first.
  const tic::Fields wrong_crc = tic::Fields().Crc(0x12345678);
  // Three lines for three rules: a short one is kept, one of 70 characters is cut to 60, and an
  // empty one at the end leaves no trace in the record.
  const tic::Fields long_lines = tic::Fields().Ldesc({"Line one", std::string(70, 'x'), ""});
  const tic::Fields lf_lower = tic::Fields().File("wolf3d.zip").LineFeedsOnly().LowerCaseKeywords();

  const TossCase cases[] = {
      {"a ZIP with its FILE_ID.DIZ",
       [](Echo& e) { e.DropWolf(); },
       {},
       0,
       {"WOLF.TIC: GAMES WOLF3D.ZIP tossed", "1 files tossed, 0 held, 0 bad"},
       [&](Echo& e) {
         // A new record goes to the end, so back() finds it and the four of the sample board keep
         // their places.
         std::vector<FileEntry> games = e.Records("GAMES");
         ASSERT_EQ(games.size(), kGames + 1);
         const FileEntry& wolf = games.back();
         EXPECT_EQ(wolf.name, "WOLF3D.ZIP");
         EXPECT_EQ(wolf.description, "Wolfenstein 3D");
         EXPECT_EQ(wolf.size, static_cast<int32_t>(kWolf.size()));
         // The AREA line of GAMES_ECHO names no uploader, so the record falls back to number 1 and
         // a node address as the name. UTILS_ECHO, which names one, gives 42 and Jane Q Uploader
         // further down.
         EXPECT_EQ(wolf.uploader_number, 1);
         EXPECT_EQ(wolf.uploader_name, "2:280/464");
         // Validated and not free is what an AREA line without switches gives; /U and /F turn
         // these round in the next test.
         EXPECT_TRUE(wolf.flags.Has(Flag::kValidated));
         EXPECT_FALSE(wolf.flags.Has(Flag::kFree));
         EXPECT_EQ(e.LongText(wolf), "WOLFENSTEIN 3D\rShareware episode\r");
         EXPECT_EQ(board::ReadFile(e.Games("WOLF3D.ZIP")), kWolf);
         // A finished toss takes both the file and its TIC out of the inbound, and the bad
         // directory is not made until something has to go there.
         EXPECT_FALSE(e.Has("IN/WOLF3D.ZIP"));
         EXPECT_FALSE(e.Has("IN/WOLF.TIC"));
         EXPECT_FALSE(e.Has("IN/bad"));
       }},
      {"Ldesc lines before the archive's text",
       [&](Echo& e) { e.DropWolf(long_lines); },
       {},
       0,
       {"WOLF.TIC: GAMES WOLF3D.ZIP tossed", "1 files tossed, 0 held, 0 bad"},
       [](Echo& e) {
         // The Ldesc lines take the place of the archive's text and are not put in front of it:
         // nothing of kWolfDiz follows the 60 characters.
         EXPECT_EQ(e.LongText(e.Records("GAMES").back()),
                   "Line one\r" + std::string(60, 'x') + "\r");
       }},
      {"a TIC with LF line ends, keywords and names in lower case",
       [&](Echo& e) { e.DropWolf(lf_lower, "wolf.tic"); },
       {},
       0,
       {"wolf.tic: GAMES WOLF3D.ZIP tossed", "1 files tossed, 0 held, 0 bad"},
       [](Echo& e) {
         // The TIC says wolf3d.zip, yet the record and the file on the board are in upper case.
         // The report keeps the TIC's own name as it is on disk, wolf.tic.
         EXPECT_EQ(e.Records("GAMES").back().name, "WOLF3D.ZIP");
         EXPECT_EQ(board::ReadFile(e.Games("WOLF3D.ZIP")), kWolf);
         EXPECT_FALSE(e.Has("IN/wolf.tic"));
       }},
      {"held while its file has not arrived",
       [](Echo& e) { e.Drop("WOLF.TIC", tic::Fields().File("WOLF3D.ZIP")); },
       {},
       0,
       {"WOLF.TIC: held: waiting for WOLF3D.ZIP", "0 files tossed, 1 held, 0 bad"},
       [&](Echo& e) {
         // Holding changes nothing: the TIC stays where it was for the next toss, and the area
         // gains no record.
         EXPECT_TRUE(e.Has("IN/WOLF.TIC"));
         EXPECT_EQ(e.Records("GAMES").size(), kGames);
       }},
      {"bad once it has waited HOLD hours",
       [](Echo& e) {
         e.Drop("WOLF.TIC", tic::Fields().File("WOLF3D.ZIP"));
         // One hour past the limit. The message names the limit of 48 hours, not the age of 49.
         e.Age(e.In("WOLF.TIC"), 49);
       },
       {},
       1,
       {"WOLF.TIC: bad: WOLF3D.ZIP never arrived (held 48 hours)", "0 files tossed, 0 held, 1 bad"},
       [](Echo& e) {
         EXPECT_FALSE(e.Has("IN/WOLF.TIC"));
         EXPECT_TRUE(e.Has("IN/bad/WOLF.TIC"));
         // The reason file holds the text after "bad: " in the report, ended by a single LF.
         EXPECT_EQ(board::ReadFile(e.In("bad/WOLF.TIC.reason")),
                   "WOLF3D.ZIP never arrived (held 48 hours)\n");
       }},
      {"a file shorter than its Size is still arriving",
       [](Echo& e) { e.DropWolf(tic::Fields().Size(static_cast<int64_t>(kWolf.size()) + 100)); },
       {},
       0,
       {"WOLF.TIC: held: waiting for WOLF3D.ZIP", "0 files tossed, 1 held, 0 bad"},
       [](Echo& e) { EXPECT_TRUE(e.Has("IN/WOLF3D.ZIP")); }},
      {"a CRC-32 that does not match",
       [&](Echo& e) { e.DropWolf(wrong_crc); },
       {},
       1,
       {"WOLF.TIC: bad: the CRC-32 of WOLF3D.ZIP is " +
            [] {
              // Eight digits, padded with zeros and in upper case, as the message prints them; a
              // sum with a leading zero would differ under a plain %X. The lambda needs no capture
              // because kWolf is at namespace scope.
              char hex[16];
              std::snprintf(hex, sizeof hex, "%08X", archive::Crc32(kWolf));
              return std::string(hex);
            }() +
            ", Crc 12345678",
        "0 files tossed, 0 held, 1 bad"},
       [&](Echo& e) {
         // The refused file moves to bad together with its TIC, its bytes unchanged, so the sysop
         // can look at both beside the reason.
         EXPECT_EQ(board::ReadFile(e.In("bad/WOLF3D.ZIP")), kWolf);
         EXPECT_TRUE(e.Has("IN/bad/WOLF.TIC"));
         EXPECT_TRUE(e.Has("IN/bad/WOLF.TIC.reason"));
         EXPECT_FALSE(e.Has("IN/WOLF3D.ZIP"));
         EXPECT_FALSE(e.Has("FILES/GAMES/WOLF3D.ZIP"));
         EXPECT_EQ(e.Records("GAMES").size(), kGames);
       }},
      {"a Size that does not match",
       [](Echo& e) { e.DropWolf(tic::Fields().Size(static_cast<int64_t>(kWolf.size()) - 1)); },
       {},
       1,
       {"WOLF.TIC: bad: WOLF3D.ZIP is " + std::to_string(kWolf.size()) + " bytes, Size " +
            std::to_string(kWolf.size() - 1),
        "0 files tossed, 0 held, 1 bad"},
       nullptr},
      {"a wrong password",
       [](Echo& e) { e.DropWolf(tic::Fields().From("2:280/999").Pw("guess")); },
       {},
       1,
       {"WOLF.TIC: bad: the Pw is not the PASSWORD of 2:280/999", "0 files tossed, 0 held, 1 bad"},
       nullptr},
      {"no password where one is set",
       [](Echo& e) { e.DropWolf(tic::Fields().From("2:280/999")); },
       {},
       1,
       {"WOLF.TIC: bad: no Pw, and 2:280/999 has a PASSWORD", "0 files tossed, 0 held, 1 bad"},
       nullptr},
      {"the password in another case",
       [](Echo& e) { e.DropWolf(tic::Fields().From("2:280/999").Pw("SECRET")); },
       {},
       0,
       {"WOLF.TIC: GAMES WOLF3D.ZIP tossed", "1 files tossed, 0 held, 0 bad"},
       nullptr},
      {"a tag with no AREA line",
       [](Echo& e) { e.DropWolf(tic::Fields().Area("MYSTERY")); },
       {},
       1,
       {"WOLF.TIC: bad: no AREA line for the tag MYSTERY", "0 files tossed, 0 held, 1 bad"},
       nullptr},
      {"an area the catalogue lacks",
       [](Echo& e) { e.DropWolf(tic::Fields().Area("lost_echo")); },
       {},
       1,
       {"WOLF.TIC: bad: the area NOWHERE of the tag lost_echo is not in the catalogue",
        "0 files tossed, 0 held, 1 bad"},
       nullptr},
      {"an area without a directory file",
       [](Echo& e) {
         // The catalogue still lists TEXTS and only its directory file is gone. The toss must
         // refuse and not start an empty one, which the check looks for.
         fs::remove(e.board() + "/DIRS/TEXTS.DIR");
         e.DropWolf(tic::Fields().Area("TEXTS_ECHO"));
       },
       {},
       1,
       {"WOLF.TIC: bad: the area TEXTS has no directory file", "0 files tossed, 0 held, 1 bad"},
       [](Echo& e) { EXPECT_FALSE(e.Has("DIRS/TEXTS.DIR")); }},
      {"the same file sent again",
       [](Echo& e) {
         e.DropWolf();
         // The first toss has to succeed, or the second drop would meet no record and be tossed as
         // new.
         ASSERT_EQ(RunBinary({"toss"}, e.board()).status, 0);
         e.DropWolf();
       },
       {},
       1,
       {"WOLF.TIC: bad: a duplicate of WOLF3D.ZIP in area GAMES", "0 files tossed, 0 held, 1 bad"},
       [](Echo& e) {
         EXPECT_EQ(e.Records("GAMES").size(), kGames + 1);
         EXPECT_EQ(board::ReadFile(e.In("bad/WOLF3D.ZIP")), kWolf);
       }},
      {"a name the area holds, without /R",
       [](Echo& e) {
         // The old contents are there to show that a refused TIC overwrites nothing. TICs that are
         // given no age come out by name and not in the order they were dropped, so DOOM.TIC is
         // reported before TETRIS.TIC.
         board::WriteFile(e.Games("TETRIS.ARJ"), "tetris");
         e.Drop("TETRIS.TIC", tic::Fields().File("TETRIS.ARJ"), "tetris 2");
         // A record whose file is offline holds its name as well.
         e.Drop("DOOM.TIC", tic::Fields().File("DOOM12.ZIP"), "doom");
       },
       {},
       1,
       {"DOOM.TIC: bad: area GAMES holds DOOM12.ZIP already, and neither /R nor a Replaces "
        "allows replacing it",
        "TETRIS.TIC: bad: area GAMES holds TETRIS.ARJ already, and neither /R nor a Replaces "
        "allows replacing it",
        "0 files tossed, 0 held, 2 bad"},
       [](Echo& e) { EXPECT_EQ(board::ReadFile(e.Games("TETRIS.ARJ")), "tetris"); }},
      {"/R replaces the record of the name",
       [](Echo& e) {
         e.Drop("PKZ.TIC", tic::Fields().Area("UTILS_ECHO").File("PKZ204G.ZIP").Desc("PKZIP 2.04g"),
                "new pkzip");
       },
       {},
       0,
       {"PKZ.TIC: UTILS PKZ204G.ZIP tossed", "1 files tossed, 0 held, 0 bad"},
       [&](Echo& e) {
         // Replacing rewrites the record where it stands: the count stays at 2 and PKZ204G.ZIP is
         // still the first. Size 9 is the length of "new pkzip".
         std::vector<FileEntry> utils = e.Records("UTILS");
         ASSERT_EQ(utils.size(), kUtils);
         EXPECT_EQ(utils[0].name, "PKZ204G.ZIP");
         EXPECT_EQ(utils[0].size, 9);
         EXPECT_EQ(utils[0].description, "PKZIP 2.04g");
         EXPECT_EQ(utils[0].uploader_number, 42);
         EXPECT_EQ(utils[0].uploader_name, "Jane Q Uploader");
         // The payload is plain text with no FILE_ID.DIZ in it and the TIC has no Ldesc, so there
         // is nothing to store as a long description.
         EXPECT_EQ(e.LongText(utils[0]), "(none)");
         EXPECT_EQ(board::ReadFile(e.board() + "/FILES/UTILS/PKZ204G.ZIP"), "new pkzip");
       }},
      {"a Replaces wildcard allows the name without /R",
       [](Echo& e) {
         board::WriteFile(e.Games("TETRIS.ARJ"), "tetris");
         // GAMES_ECHO has no /R, so it is the wildcard alone that lets the file in. The name in
         // lower case must still match the pattern and the record in upper case.
         e.Drop("TETRIS.TIC", tic::Fields().File("tetris.arj").Replaces({"TETRIS*.*"}), "tetris 2");
       },
       {},
       0,
       {"TETRIS.TIC: GAMES TETRIS.ARJ tossed", "1 files tossed, 0 held, 0 bad"},
       [&](Echo& e) {
         std::vector<FileEntry> games = e.Records("GAMES");
         ASSERT_EQ(games.size(), kGames);
         EXPECT_EQ(games[1].name, "TETRIS.ARJ");
         EXPECT_EQ(games[1].size, 8);
         EXPECT_EQ(board::ReadFile(e.Games("TETRIS.ARJ")), "tetris 2");
       }},
      {"a File that holds a path",
       [](Echo& e) {
         // Seen from the inbound, ../X.ZIP is this very file, so a toss that followed the path
         // would find it and take it off the board's root.
         board::WriteFile(e.board() + "/X.ZIP", "outside");
         e.Drop("EVIL.TIC", tic::Fields().File("../X.ZIP"));
       },
       {},
       1,
       {"EVIL.TIC: bad: File ../X.ZIP holds a path", "0 files tossed, 0 held, 1 bad"},
       [](Echo& e) {
         EXPECT_EQ(board::ReadFile(e.board() + "/X.ZIP"), "outside");
         EXPECT_TRUE(e.Has("IN/bad/EVIL.TIC"));
         EXPECT_FALSE(e.Has("IN/bad/X.ZIP"));
       }},
      {"a TIC without Crc goes to BAD with its file",
       [](Echo& e) { e.DropWolf(tic::Fields().NoCrc()); },
       {},
       1,
       {"WOLF.TIC: bad: no Crc line", "0 files tossed, 0 held, 1 bad"},
       [](Echo& e) { EXPECT_TRUE(e.Has("IN/bad/WOLF3D.ZIP")); }},
      {"a name in BAD already takes a number",
       [](Echo& e) {
         fs::create_directories(e.In("bad"));
         // Both names are taken beforehand, so the file and the TIC each have to find a free one.
         board::WriteFile(e.In("bad/WOLF.TIC"), "another TIC");
         board::WriteFile(e.In("bad/WOLF3D.ZIP"), "another file");
         e.DropWolf(tic::Fields().Area("MYSTERY"));
       },
       {},
       1,
       {"WOLF.TIC: bad: no AREA line for the tag MYSTERY", "0 files tossed, 0 held, 1 bad"},
       [](Echo& e) {
         EXPECT_EQ(board::ReadFile(e.In("bad/WOLF.TIC")), "another TIC");
         EXPECT_EQ(board::ReadFile(e.In("bad/WOLF3D.ZIP")), "another file");
         // The number goes after the whole name and not before the extension. The reason follows
         // the name the TIC was given, hence WOLF.TIC.1.reason.
         EXPECT_EQ(board::ReadFile(e.In("bad/WOLF3D.ZIP.1")), kWolf);
         EXPECT_TRUE(e.Has("IN/bad/WOLF.TIC.1"));
         EXPECT_EQ(board::ReadFile(e.In("bad/WOLF.TIC.1.reason")),
                   "no AREA line for the tag MYSTERY\n");
       }},
      {"a TIC that a cut toss left behind its file in BAD follows it",
       [](Echo& e) {
         // Rebuilds the state of a toss that stopped between two steps: the reason is written and
         // the file moved, but the TIC is still in the inbound.
         e.DropWolf(tic::Fields().Area("MYSTERY"));
         fs::create_directories(e.In("bad"));
         board::WriteFile(e.In("bad/WOLF.TIC.reason"), "no AREA line for the tag MYSTERY\n");
         fs::rename(e.In("WOLF3D.ZIP"), e.In("bad/WOLF3D.ZIP"));
       },
       {},
       1,
       {"WOLF.TIC: bad: no AREA line for the tag MYSTERY", "0 files tossed, 0 held, 1 bad"},
       [](Echo& e) {
         // A reason without its TIC does not count as a taken name, so the TIC gets the plain one
         // and no .1. The verdict is the same as before, although its file is no longer in the
         // inbound.
         EXPECT_TRUE(e.Has("IN/bad/WOLF.TIC"));
         EXPECT_FALSE(e.Has("IN/WOLF.TIC"));
         EXPECT_FALSE(e.Has("IN/bad/WOLF.TIC.1"));
       }},
      {"a link in place of the file is never followed",
       [](Echo& e) {
         board::WriteFile(e.board() + "/SECRET", "not for the board");
         // The Crc is that of the link's target, so the sum would match if the link were followed,
         // and only the check for a link can refuse it.
         e.Drop("WOLF.TIC",
                tic::Fields().File("WOLF3D.ZIP").Crc(archive::Crc32("not for the board")));
         ASSERT_EQ(::symlink((e.board() + "/SECRET").c_str(), e.In("WOLF3D.ZIP").c_str()), 0);
       },
       {},
       1,
       {"WOLF.TIC: bad: WOLF3D.ZIP in the inbound is a symbolic link",
        "0 files tossed, 0 held, 1 bad"},
       [](Echo& e) {
         EXPECT_FALSE(e.Has("FILES/GAMES/WOLF3D.ZIP"));
         // The link itself stays in the inbound; only its TIC is put in bad.
         EXPECT_TRUE(fs::is_symlink(e.In("WOLF3D.ZIP")));
       }},
      {"named areas limit the toss",
       [](Echo& e) {
         e.DropWolf();
         e.Drop("PKZ.TIC", tic::Fields().Area("UTILS_ECHO").File("PKZ204G.ZIP"), "new pkzip");
       },
       {"utils"},
       0,
       {"PKZ.TIC: UTILS PKZ204G.ZIP tossed", "1 files tossed, 0 held, 0 bad"},
       [](Echo& e) {
         // A TIC of an area that was not named is left alone and does not count as held, so the
         // summary says 0 held. The area may be named in lower case.
         EXPECT_TRUE(e.Has("IN/WOLF.TIC"));
         EXPECT_TRUE(e.Has("IN/WOLF3D.ZIP"));
       }},
      {"oldest first",
       [](Echo& e) {
         // The names run against the ages: by name A would come first, but B is an hour older and
         // must be tossed first.
         e.DropWolf({}, "A.TIC");
         e.Drop("B.TIC", tic::Fields().File("KEEN4.ZIP"), "keen");
         e.Age(e.In("A.TIC"), 1);
         e.Age(e.In("B.TIC"), 2);
       },
       {},
       0,
       {"B.TIC: GAMES KEEN4.ZIP tossed", "A.TIC: GAMES WOLF3D.ZIP tossed",
        "2 files tossed, 0 held, 0 bad"},
       [&](Echo& e) {
         std::vector<FileEntry> games = e.Records("GAMES");
         ASSERT_EQ(games.size(), kGames + 2);
         // The records follow the order of tossing, so index 4, the first after the sample's own,
         // is the older file.
         EXPECT_EQ(games[kGames].name, "KEEN4.ZIP");
       }},
  };
  for (const TossCase& c : cases) {
    SCOPED_TRACE(c.label);
    Echo echo(kConfig);
    // An ASSERT that fails inside a setup or check leaves only that lambda; the loop goes on, and
    // later failures of the same case may just follow from it.
    c.setup(echo);
    std::vector<std::string> args = {"toss"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    BinaryResult result = RunBinary(args, echo.board());
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, Lines(c.out)) << result.err;
    // Each bad one is said on standard error too.
    for (const std::string& line : c.out) {
      // The colons on both sides pick out the lines about one TIC; the summary has ", 1 bad" and
      // is skipped.
      if (line.find(": bad: ") == std::string::npos) continue;
      EXPECT_NE(result.err.find("qfx: warning: " + line + "\n"), std::string::npos) << result.err;
    }
    // A nullptr in the table makes an empty std::function, which tests as false here and would
    // throw if it were called.
    if (c.check) c.check(echo);
  }
}

TEST(TossE2eTest, TheAreaLineGivesSwitchesUploaderAndAnnouncement) {
  Echo echo(
      {"INBOUND IN", "AREA GAMES_ECHO GAMES /A /F 7 Demo Uploader", "AREA UTILS_ECHO UTILS /U"});
  echo.DropWolf();
  echo.Drop("ED.TIC", tic::Fields().Area("UTILS_ECHO").File("ED.ZIP"), "editor");
  BinaryResult result = RunBinary({"toss"}, echo.board());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, Lines({"ED.TIC: UTILS ED.ZIP tossed", "WOLF.TIC: GAMES WOLF3D.ZIP tossed",
                               "2 files tossed, 0 held, 0 bad"}));
  // A copy, not a reference: Records returns a temporary vector that is gone at the end of this
  // statement.
  const FileEntry wolf = echo.Records("GAMES").back();
  EXPECT_TRUE(wolf.flags.Has(Flag::kFree));
  EXPECT_TRUE(wolf.flags.Has(Flag::kValidated));
  EXPECT_EQ(wolf.uploader_number, 7);
  EXPECT_EQ(wolf.uploader_name, "Demo Uploader");
  const FileEntry editor = echo.Records("UTILS").back();
  EXPECT_FALSE(editor.flags.Has(Flag::kFree));
  EXPECT_FALSE(editor.flags.Has(Flag::kValidated));
  // Announced as add announces: the validated records of /A areas.
  std::string announced = board::ReadFile(echo.board() + "/QFX-ANNOUNCE.TXT");
  // The announcement uses the area's title from the catalogue, not its short name GAMES.
  EXPECT_NE(announced.find("Games and Amusements has NEW file(s)."), std::string::npos);
  EXPECT_NE(announced.find("WOLF3D.ZIP"), std::string::npos);
  EXPECT_EQ(announced.find("ED.ZIP"), std::string::npos);
}

TEST(TossE2eTest, HeldThenTossedWhenItsFileArrives) {
  Echo echo(kConfig);
  // The TIC comes first, written for its file, which comes later.
  board::WriteFile(echo.In("WOLF.TIC"), tic::Text(tic::Fields().File("WOLF3D.ZIP"), kWolf));
  // An hour below the limit, so the TIC is held and not yet given up.
  echo.Age(echo.In("WOLF.TIC"), 47);
  BinaryResult first = RunBinary({"toss"}, echo.board());
  EXPECT_EQ(first.out,
            Lines({"WOLF.TIC: held: waiting for WOLF3D.ZIP", "0 files tossed, 1 held, 0 bad"}));
  // Only the file is added. The TIC is the one the first toss left, which shows that holding kept
  // it intact.
  board::WriteFile(echo.In("WOLF3D.ZIP"), kWolf);
  BinaryResult second = RunBinary({"toss"}, echo.board());
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out,
            Lines({"WOLF.TIC: GAMES WOLF3D.ZIP tossed", "1 files tossed, 0 held, 0 bad"}));
  EXPECT_EQ(echo.Records("GAMES").back().name, "WOLF3D.ZIP");
}

TEST(TossE2eTest, ADryRunSaysWhatARealOneWouldAndChangesNothing) {
  Echo echo(kConfig);
  echo.DropWolf();
  // One good and one bad TIC, so that the dry run has to foretell both outcomes, the bad one with
  // its status of 1.
  echo.DropWolf(tic::Fields().Area("MYSTERY").File("BAD.ZIP"), "BAD.TIC");
  board::Snapshot before = board::TakeSnapshot(echo.board());
  BinaryResult dry = RunBinary({"-n", "toss"}, echo.board());
  EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(echo.board())), "");
  EXPECT_FALSE(echo.Has("IN/bad"));
  EXPECT_FALSE(echo.Has("IN/qfx-toss.lock"));
  // The bad directory is only spoken of on standard error; on disk it must not appear, nor may the
  // lock file be left.
  EXPECT_NE(dry.err.find("directory made"), std::string::npos) << dry.err;
  // Runs on the same board, which works as a comparison only because the dry run has left both
  // TICs in place.
  BinaryResult real = RunBinary({"toss"}, echo.board());
  EXPECT_EQ(dry.status, real.status);
  EXPECT_EQ(dry.out, real.out);
  EXPECT_EQ(real.out,
            Lines({"BAD.TIC: bad: no AREA line for the tag MYSTERY",
                   "WOLF.TIC: GAMES WOLF3D.ZIP tossed", "1 files tossed, 0 held, 1 bad"}));
}

TEST(TossE2eTest, TheConfigurationAndTheCommandLine) {
  Echo echo(kConfig);
  fs::remove(echo.board() + "/QFX-TIC.CFG");
  BinaryResult missing = RunBinary({"toss"}, echo.board());
  EXPECT_EQ(missing.status, 1);
  // The error is on standard output with CR LF, and standard error names the file as well.
  EXPECT_EQ(missing.out, "Error, could not find QFX-TIC.CFG\r\n");
  EXPECT_NE(missing.err.find("QFX-TIC.CFG"), std::string::npos);

  // --config and --inbound stand in for the file's name and its INBOUND.
  board::WriteFile(echo.board() + "/ECHOES.CFG", "INBOUND NOWHERE\r\nAREA GAMES_ECHO GAMES\r\n");
  fs::create_directories(echo.board() + "/MAIL");
  tic::Drop(echo.board() + "/MAIL", "WOLF.TIC", tic::Fields().File("WOLF3D.ZIP"), kWolf);
  BinaryResult named =
      RunBinary({"toss", "--config=ECHOES.CFG", "--inbound", "MAIL"}, echo.board());
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out,
            Lines({"WOLF.TIC: GAMES WOLF3D.ZIP tossed", "1 files tossed, 0 held, 0 bad"}));

  // Two faults in one file, and both must be reported in a single run: a bad line does not keep
  // the lack of an INBOUND from being said.
  board::WriteFile(echo.board() + "/QFX-TIC.CFG", "HOLD often\r\nAREA GAMES_ECHO GAMES\r\n");
  BinaryResult no_inbound = RunBinary({"toss"}, echo.board());
  EXPECT_EQ(no_inbound.status, 1);
  EXPECT_NE(no_inbound.err.find("QFX-TIC.CFG line 1: HOLD often is no number"), std::string::npos)
      << no_inbound.err;
  EXPECT_NE(no_inbound.err.find("names no INBOUND"), std::string::npos) << no_inbound.err;

  // An unknown option, a switch toss does not take, and an option without its value. All are
  // errors of usage and end with 64, apart from the 1 of a toss that failed.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"toss", "--inbox=IN"}, {"toss", "/q"}, {"toss", "--config"}}) {
    BinaryResult wrong = RunBinary(args, echo.board());
    EXPECT_EQ(wrong.status, 64) << args[1];
    EXPECT_NE(wrong.err.find("see qfx toss --help"), std::string::npos) << wrong.err;
  }
}

TEST(TossE2eTest, ALinkedTicIsPassedOverAndLeftAlone) {
  Echo echo(kConfig);
  // The TIC and its file lie in the board's root, and only a link to the TIC is in the inbound. A
  // link passed over is neither held nor bad, so the counts and the status stay at 0.
  tic::Drop(echo.board(), "OUTSIDE.TIC", tic::Fields().File("WOLF3D.ZIP"), kWolf);
  ASSERT_EQ(::symlink((echo.board() + "/OUTSIDE.TIC").c_str(), echo.In("WOLF.TIC").c_str()), 0);
  BinaryResult result = RunBinary({"toss"}, echo.board());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, Lines({"0 files tossed, 0 held, 0 bad"}));
  EXPECT_NE(result.err.find("WOLF.TIC: passed over: a symbolic link"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(echo.In("WOLF.TIC")));
  EXPECT_TRUE(echo.Has("OUTSIDE.TIC"));
}

// The checks of add's uploads hold for files that arrive by echo too: what
// they refuse goes to BAD, what they cannot tell about waits.
TEST(TossE2eTest, UploadChecksJudgeTheFilesOfTheEchoes) {
  Echo echo(kConfig);
  std::string script = echo.board() + "/check.sh";
  // The script judges by the name in its first argument: status 1 refuses, and what it printed
  // becomes the reason; 3 means it could not tell; 0 accepts.
  board::WriteFile(script,
                   "#!/bin/sh\ncase \"$1\" in\n  *EVIL*) echo \"EICAR found\"; exit 1 ;;\n"
                   "  *ODD*) exit 3 ;;\nesac\nexit 0\n");
  ::chmod(script.c_str(), 0755);
  echo.Drop("EVIL.TIC", tic::Fields().File("EVIL.ZIP"), "a virus");
  echo.Drop("ODD.TIC", tic::Fields().File("ODD.ZIP"), "who knows");
  echo.DropWolf();
  // This TIC is for GAMES, but the sample board has a QEDIT.ZIP in UTILS: --skip-dupes looks
  // beyond the area the file is meant for.
  echo.Drop("QEDIT.TIC", tic::Fields().File("QEDIT.ZIP"), "another editor");
  BinaryResult result =
      RunBinary({"--check-command=" + script, "--skip-dupes", "toss"}, echo.board());
  EXPECT_EQ(result.status, 1) << result.err;
  // ODD.ZIP is in the inbound, yet its line reads as if it were still to come. The real cause, the
  // script's status 3, is on standard error only.
  EXPECT_EQ(result.out,
            Lines({"EVIL.TIC: bad: rejected by the check command: EICAR found",
                   "ODD.TIC: held: waiting for ODD.ZIP",
                   "QEDIT.TIC: bad: a duplicate of the record in area UTILS",
                   "WOLF.TIC: GAMES WOLF3D.ZIP tossed", "1 files tossed, 1 held, 2 bad"}));
  EXPECT_NE(result.err.find("ODD.TIC: ODD.ZIP not checked: the check command ended with status 3"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(echo.Has("IN/bad/EVIL.ZIP"));
  EXPECT_TRUE(echo.Has("IN/ODD.ZIP"));
}

// A Replaces under /R takes away the records and files of the other names
// it matches, as qfx remove does; without /R they stay.
TEST(TossE2eTest, ReplacesUnderSlashRRemovesTheOtherNamesItMatches) {
  Echo echo({"INBOUND IN", "AREA UTILS_ECHO UTILS /R", "AREA GAMES_ECHO GAMES"});
  // The record of QEDIT.ZIP is on the sample board already; its file is written so that there is
  // something for the toss to delete and report.
  board::WriteFile(echo.board() + "/FILES/UTILS/QEDIT.ZIP", "old editor");
  echo.Drop("QE.TIC", tic::Fields().Area("UTILS_ECHO").File("QEDIT2.ZIP").Replaces({"QEDIT*.ZIP"}),
            "new editor");
  // Without /R the Replaces allows its own name only.
  echo.Drop("DOOM.TIC", tic::Fields().File("DOOM2.ZIP").Replaces({"DOOM*.ZIP"}), "doom 2");
  BinaryResult result = RunBinary({"toss"}, echo.board());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            Lines({"DOOM.TIC: GAMES DOOM2.ZIP tossed",
                   "UTILS QEDIT.ZIP: replaced by QEDIT2.ZIP, file deleted",
                   "QE.TIC: UTILS QEDIT2.ZIP tossed", "2 files tossed, 0 held, 0 bad"}));
  std::vector<FileEntry> utils = echo.Records("UTILS");
  // Two before and two after: QEDIT.ZIP is gone and QEDIT2.ZIP stands after PKZ204G.ZIP.
  ASSERT_EQ(utils.size(), 2u);
  EXPECT_EQ(utils[0].name, "PKZ204G.ZIP");
  EXPECT_EQ(utils[1].name, "QEDIT2.ZIP");
  EXPECT_FALSE(echo.Has("FILES/UTILS/QEDIT.ZIP"));
  EXPECT_TRUE(echo.Has("FILES/UTILS/QEDIT2.ZIP"));
  std::vector<FileEntry> games = echo.Records("GAMES");
  // Four records and the new one. DOOM*.ZIP matches DOOM12.ZIP as well, but without /R that record
  // keeps its place.
  EXPECT_EQ(games.size(), 5u);
  EXPECT_EQ(games[0].name, "DOOM12.ZIP");
}

// A batch whose TICs replace each other's files keeps the newest.
TEST(TossE2eTest, ALaterTicOfTheBatchIsNotTakenByAnEarlierOnesReplaces) {
  Echo echo({"INBOUND IN", "AREA UTILS_ECHO UTILS /R"});
  echo.Drop("A.TIC", tic::Fields().Area("UTILS_ECHO").File("QEDIT2.ZIP").Replaces({"QEDIT*.ZIP"}),
            "editor 2");
  echo.Drop("B.TIC", tic::Fields().Area("UTILS_ECHO").File("QEDIT3.ZIP").Replaces({"QEDIT*.ZIP"}),
            "editor 3");
  // A is the older and goes first. Its pattern matches the QEDIT3.ZIP of B too, which is waiting
  // in the same batch and must survive; B then replaces the QEDIT2.ZIP that A brought.
  echo.Age(echo.In("A.TIC"), 2);
  echo.Age(echo.In("B.TIC"), 1);
  BinaryResult result = RunBinary({"toss"}, echo.board());
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<FileEntry> utils = echo.Records("UTILS");
  // Of the three names that match QEDIT*.ZIP only the last one tossed is left, beside PKZ204G.ZIP,
  // which no pattern touches.
  ASSERT_EQ(utils.size(), 2u) << result.out;
  EXPECT_EQ(utils[0].name, "PKZ204G.ZIP");
  EXPECT_EQ(utils[1].name, "QEDIT3.ZIP");
  EXPECT_FALSE(echo.Has("FILES/UTILS/QEDIT2.ZIP"));
  EXPECT_TRUE(echo.Has("FILES/UTILS/QEDIT3.ZIP"));
}

}  // namespace
}  // namespace qfx
