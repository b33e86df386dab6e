/*
 * Checks how the options before the command word are parsed, by handing argument lists to
 * ParseFrontDoor. The returned string is the verdict: empty for success, otherwise the exact
 * problem text. On success the results are read from the FrontDoor passed by pointer. The table
 * loops make a fresh one for each row, so nothing set by one row can reach the next.
 */
#include "app/front_door.h"

#include <gtest/gtest.h>

namespace qfx {
namespace {

// Parsing stops at the first argument that is no option and hands over the rest untouched: `-n add
// /q` gives dry_run and the command line add, /q, while `list -n --help` sets nothing. A lone `-`,
// `/q` and ` -n` with its leading blank count as command words. `--` is dropped and ends the
// options, so a `--help` after it is a command word too.
TEST(FrontDoorTest, GlobalOptionsEndAtTheCommandWord) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
    std::vector<std::string> command_line;
    std::string board;  // "" for none
    bool dry_run = false;
    std::optional<ConsoleText> console = std::nullopt;
  } cases[] = {
      {{}, "", {}, ""},
      {{"list", "-n", "--help"}, "", {"list", "-n", "--help"}, ""},
      {{"-n", "add", "/q"}, "", {"add", "/q"}, "", true},
      {{"--dry-run", "-C", "/b", "flag", "-F"}, "", {"flag", "-F"}, "/b", true},
      {{"-C/b", "list"}, "", {"list"}, "/b"},
      {{"--board=/b b", "list"}, "", {"list"}, "/b b"},
      {{"--board", "/b", "list"}, "", {"list"}, "/b"},
      {{"--console=utf8", "list"}, "", {"list"}, "", false, ConsoleText::kUtf8},
      {{"--console", "dos", "list"}, "", {"list"}, "", false, ConsoleText::kDos},
      {{"--", "--help"}, "", {"--help"}, ""},
      {{"-", "list"}, "", {"-", "list"}, ""},
      {{"/q", "list"}, "", {"/q", "list"}, ""},
      {{" -n", "list"}, "", {" -n", "list"}, ""},
      {{"-x"}, "unknown option '-x'", {}, ""},
      {{"--dry"}, "unknown option '--dry' (did you mean '--dry-run'?)", {}, ""},
      {{"--verison"}, "unknown option '--verison' (did you mean '--version'?)", {}, ""},
      {{"--frobnicate"}, "unknown option '--frobnicate'", {}, ""},
      {{"-nC", "/b"}, "unknown option '-nC'", {}, ""},
      {{"-C"}, "option -C needs a directory", {}, ""},
      {{"--board="}, "option -C needs a directory", {}, ""},
      {{"--board"}, "option --board needs a directory", {}, ""},
      {{"--console=ansi"}, "option --console takes utf8 or dos", {}, ""},
      {{"--console"}, "option --console takes utf8 or dos", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    FrontDoor door;
    EXPECT_EQ(ParseFrontDoor(c.args, &door), c.problem);
    if (!c.problem.empty()) continue;
    EXPECT_EQ(door.command_line, c.command_line);
    // An unset board and an empty one look alike here; the `--board=` row shows that an empty one
    // is refused as a problem.
    EXPECT_EQ(door.board.value_or(""), c.board);
    EXPECT_EQ(door.dry_run, c.dry_run);
    EXPECT_EQ(door.console_text, c.console);
  }
}

TEST(FrontDoorTest, HelpVersionAndWarnings) {
  FrontDoor door;
  ASSERT_EQ(ParseFrontDoor({"--no-warnings", "-h", "--version", "--quiet", "list"}, &door), "");
  EXPECT_TRUE(door.quiet);
  EXPECT_TRUE(door.no_warnings);
  EXPECT_TRUE(door.help);
  EXPECT_TRUE(door.version);
  EXPECT_EQ(door.command_line, std::vector<std::string>{"list"});
}

TEST(FrontDoorTest, AllFormatsBeforeTheCommandWordOnly) {
  FrontDoor door;
  ASSERT_EQ(ParseFrontDoor({"--all-formats", "-n", "add", "--all-formats"}, &door), "");
  EXPECT_TRUE(door.all_formats);
  EXPECT_EQ(door.command_line, (std::vector<std::string>{"add", "--all-formats"}));
  FrontDoor plain;
  ASSERT_EQ(ParseFrontDoor({"refresh", "GAMES"}, &plain), "");
  EXPECT_FALSE(plain.all_formats);
  EXPECT_EQ(ParseFrontDoor({"--all-format", "add"}, &plain),
            "unknown option '--all-format' (did you mean '--all-formats'?)");
}

TEST(FrontDoorTest, UploadChecks) {
  FrontDoor door;
  // The check command is split at runs of blanks and tabs, so its two spaces give no empty word,
  // while the quarantine directory keeps its blank. The timeout takes its value from the next
  // argument.
  ASSERT_EQ(ParseFrontDoor(
                {"--skip-dupes", "--check-command=clamscan  --no-summary\t-i", "--check-timeout",
                 "5", "--quarantine=/q d", "--test-archives", "add", "--skip-dupes=content"},
                &door),
            "");
  EXPECT_EQ(door.upload_checks.skip_dupes, DupeCheck::kNames);
  EXPECT_EQ(door.upload_checks.check_command,
            (std::vector<std::string>{"clamscan", "--no-summary", "-i"}));
  EXPECT_EQ(door.upload_checks.check_seconds, 5);
  EXPECT_EQ(door.upload_checks.quarantine, "/q d");
  EXPECT_TRUE(door.upload_checks.test_archives);
  // The `=content` after add stays with the command and does not override the names set before it.
  EXPECT_EQ(door.command_line, (std::vector<std::string>{"add", "--skip-dupes=content"}));

  FrontDoor plain;
  ASSERT_EQ(ParseFrontDoor({"--skip-dupes=content", "scan"}, &plain), "");
  EXPECT_EQ(plain.upload_checks.skip_dupes, DupeCheck::kContent);
  EXPECT_EQ(plain.upload_checks.check_seconds, 60);
  EXPECT_FALSE(plain.upload_checks.quarantine);

  // The values 0 and 86401 lie just outside 1 to 86400, and 1m is refused whole, not read as 1. A
  // check command of blanks splits into no words and so counts as missing.
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"--skip-dupes=size"}, "option --skip-dupes takes names or content"},
      {{"--check-command= \t", "add"}, "option --check-command needs a command"},
      {{"--check-command"}, "option --check-command needs a command"},
      {{"--check-timeout=0"}, "option --check-timeout takes seconds, from 1 to 86400"},
      {{"--check-timeout=1m"}, "option --check-timeout takes seconds, from 1 to 86400"},
      {{"--check-timeout=86401"}, "option --check-timeout takes seconds, from 1 to 86400"},
      {{"--quarantine="}, "option --quarantine needs a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    FrontDoor failed;
    EXPECT_EQ(ParseFrontDoor(c.args, &failed), c.problem);
  }
}

}  // namespace
}  // namespace qfx
