/*
 * Checks the reader that turns a TIC file's text into a Tic, the matching of Replaces patterns,
 * and the reader that takes toss configuration one line at a time into a TossConfig. Both readers
 * answer with a string: empty means the input was taken, anything else is the reason it was not,
 * so the tests compare exact wording. Configuration lines share one TossConfig, because accepted
 * lines build on what earlier ones left.
 */
#include "commands/tic.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/tic_config.h"

namespace qfx {
namespace {

TEST(TicTest, TakesTheKeywordsInAnyCaseWithEitherLineEnd) {
  for (const char* end : {"\r\n", "\n"}) {
    // The odd lines each pin a rule: blanks around a value are dropped, ldesc without a value
    // still adds an empty long line, the first Desc wins over a later one, and Seenby or an
    // unknown keyword raises no error.
    std::string text = std::string("AREA  GAMES_ECHO ") + end + "file wolf3d.zip" + end +
                       "Desc   Wolfenstein 3D  " + end + "LDesc   Line one" + end + "ldesc" + end +
                       "Replaces WOLF*.ZIP" + end + "Crc 0a1B2c3D" + end + "Size 1234" + end +
                       "From 2:280/464" + end + "Pw Secret" + end + "Seenby 2:280/1" + end +
                       "Unknown whatever" + end + "Desc a second one is passed over" + end;
    Tic tic;
    ASSERT_EQ(ReadTic(text, &tic), "") << end;
    EXPECT_EQ(tic.area, "GAMES_ECHO");
    EXPECT_EQ(tic.file, "wolf3d.zip");
    EXPECT_EQ(tic.description, "Wolfenstein 3D");
    // Ldesc keeps what follows its first blank, blanks and empty lines too.
    EXPECT_EQ(tic.long_lines, (std::vector<std::string>{"  Line one", ""}));
    EXPECT_EQ(tic.replaces, std::vector<std::string>{"WOLF*.ZIP"});
    EXPECT_EQ(tic.crc, 0x0A1B2C3Du);
    EXPECT_EQ(tic.size, 1234);
    EXPECT_EQ(tic.from, "2:280/464");
    EXPECT_EQ(tic.password, "Secret");
  }
}

TEST(TicTest, RefusesWhatCannotBeTossed) {
  // Area and Crc are good here and File is missing, so a case built on this can fail only by the
  // lines it appends.
  const std::string base = "Area A\r\nCrc 12345678\r\n";
  struct Case {
    std::string text;
    std::string why;
  } cases[] = {
      {"File X.ZIP\r\nCrc 12345678\r\n", "no Area line"},
      {"Area A\r\nCrc 12345678\r\n", "no File line"},
      {"Area A\r\nFile X.ZIP\r\n", "no Crc line"},
      {"Area\r\nFile X.ZIP\r\nCrc 1\r\n", "no Area line"},
      {base + "File ../X.ZIP\r\n", "File ../X.ZIP holds a path"},
      {base + "File C:\\X.ZIP\r\n", "File C:\\X.ZIP holds a path"},
      {base + "File ..\r\n", "File .. holds a path"},
      {base + "File LONGNAMES.ZP\r\n",
       "File LONGNAMES.ZP is no DOS 8.3 name: name has more than 8 characters before its dot"},
      {base + "File LONGNAME12.ZIP\r\n",
       "File LONGNAME12.ZIP is no DOS 8.3 name: name longer than 12 characters"},
      {base + "File A*.ZIP\r\n",
       "File A*.ZIP is no DOS 8.3 name: name holds a character DOS forbids in a name"},
      {"Area A\r\nFile X.ZIP\r\nCrc 123456789\r\n", "Crc 123456789 is no CRC-32 of 8 hex digits"},
      {"Area A\r\nFile X.ZIP\r\nCrc XYZ\r\n", "Crc XYZ is no CRC-32 of 8 hex digits"},
      {base + "File X.ZIP\r\nSize 12k\r\n", "Size 12k is no number of bytes"},
  };
  // The wording shows which check comes first: LONGNAMES.ZP is exactly 12 characters, so it passes
  // the length limit and fails on the 9 before its dot, while LONGNAME12.ZIP has 14 and is stopped
  // by the length. A keyword without a value, like the bare Area, counts as missing.
  for (const Case& c : cases) {
    Tic tic;
    EXPECT_EQ(ReadTic(c.text, &tic), c.why) << c.text;
  }
}

TEST(TicTest, LinesAreBounded) {
  std::string text = "Area A\r\nFile X.ZIP\r\nCrc 1\r\n";
  std::string seen_by;
  for (size_t i = 0; i < kMaxTicLines; ++i) seen_by += "Seenby 1:2/3\r\n";
  Tic tic;
  EXPECT_EQ(ReadTic(text + seen_by, &tic), "more than 4000 lines");
  // A long line keeps its first 255 characters.
  EXPECT_EQ(ReadTic(text + "Desc " + std::string(1000, 'x') + "\r\n", &tic), "");
  // The limit covers the whole line: 255 less the 5 characters of "Desc " leaves 250.
  EXPECT_EQ(tic.description, std::string(250, 'x'));
}

TEST(TicTest, ReplacesMatchesAsDosWildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"WOLF3D.ZIP", "WOLF3D.ZIP", true}, {"wolf3d.zip", "WOLF3D.ZIP", true},
      {"WOLF*.ZIP", "WOLF3D.ZIP", true},  {"WOLF*.ZIP", "WOLF.ZIP", true},
      {"WOLF*.ZIP", "WOLF3D.ARJ", false}, {"WOLF?.ZIP", "WOLF3.ZIP", true},
      {"WOLF?.ZIP", "WOLF.ZIP", true},    {"WOLF?.ZIP", "WOLF3D.ZIP", false},
      {"*.*", "ANY.TXT", true},           {"*.*", "README", true},
      {"WOLF*", "WOLF3D.ZIP", true},      {"README", "README", true},
      {"README", "README.TXT", false},    {"*.ZIP", "A.ZIP", true},
      {"*.Z?P", "A.ZAP", true},           {"GAME.ZIP", "GAME1.ZIP", false},
  };
  // A ? may stand for nothing before the dot, so WOLF?.ZIP takes WOLF.ZIP but not WOLF3D.ZIP.
  // Without a dot, WOLF* still takes WOLF3D.ZIP, extension and all, yet plain README refuses
  // README.TXT.
  for (const Case& c : cases) {
    EXPECT_EQ(ReplacesMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(TicConfigTest, ReadsEveryKeywordInAnyCase) {
  TossConfig config;
  for (const char* line :
       {"INBOUND /srv/fido/in", "bad  C:\\FIDO\\BAD", "Hold 12", "; a comment", "",
        "PASSWORD 2:280/464 Secret", "AREA GAMES_ECHO games /a /f /U /r 42 Jane Q Uploader",
        "area UTILS_ECHO UTILS"}) {
    EXPECT_EQ(ReadTossConfigLine(line, &config), "") << line;
  }
  EXPECT_EQ(config.inbound, "/srv/fido/in");
  EXPECT_EQ(config.bad, "C:\\FIDO\\BAD");
  EXPECT_EQ(config.hold_hours, 12);
  ASSERT_NE(config.PasswordOf("2:280/464"), nullptr);
  EXPECT_EQ(*config.PasswordOf("2:280/464"), "Secret");
  EXPECT_EQ(config.PasswordOf("2:280/465"), nullptr);
  const TicAreaLine* games = config.AreaOf("games_echo");
  ASSERT_NE(games, nullptr);
  // The line gave this area in small letters and it comes back in capitals, so callers can rely on
  // one spelling.
  EXPECT_EQ(games->area_name, "GAMES");
  EXPECT_TRUE(games->announce && games->free && games->unvalidated && games->replace);
  // The number ends the switches, and the rest of the line is the name, blanks included.
  EXPECT_EQ(games->user_number, 42);
  EXPECT_EQ(games->user_name, "Jane Q Uploader");
  const TicAreaLine* utils = config.AreaOf("UTILS_ECHO");
  ASSERT_NE(utils, nullptr);
  EXPECT_FALSE(utils->announce || utils->free || utils->unvalidated || utils->replace);
  EXPECT_FALSE(utils->user_number);
}

TEST(TicConfigTest, SaysWhyALineIsPassedOver) {
  struct Case {
    const char* line;
    const char* why;
  } cases[] = {
      {"INBOUND", "INBOUND needs a directory"},
      {"HOLD soon", "HOLD soon is no number of hours from 0 to 8784"},
      {"HOLD -1", "HOLD -1 is no number of hours from 0 to 8784"},
      {"PASSWORD 2:280/464", "PASSWORD needs an address and one password"},
      {"AREA GAMES_ECHO", "AREA needs a tag and an area"},
      {"AREA T A /X", "AREA switch /X is none of /A /F /U /R"},
      {"AREA T A 4x Name", "AREA uploader number 4x is no number"},
      {"AREA T A 42", "AREA uploader number 42 has no name"},
      {"AREA GAMES_ECHO OTHER", "a second AREA line for tag GAMES_ECHO"},
      {"ROUTE 1:2/3", "unknown keyword ROUTE"},
  };
  TossConfig config;
  // The tag is in small letters here so that the later GAMES_ECHO case shows duplicates are found
  // in any case.
  ASSERT_EQ(ReadTossConfigLine("AREA games_echo GAMES", &config), "");
  for (const Case& c : cases) EXPECT_EQ(ReadTossConfigLine(c.line, &config), c.why) << c.line;
  // Every refused line went into this same config, so none of them left an area behind or moved
  // the hold time from its default.
  EXPECT_EQ(config.areas.size(), 1u);
  EXPECT_EQ(config.hold_hours, TossConfig::kDefaultHoldHours);
}

}  // namespace
}  // namespace qfx
