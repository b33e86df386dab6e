/*
 * Checks the way from a DOS path to a file on a file system that tells upper from lower case.
 * Directory and name are joined, names that could lead elsewhere are recognised, and drive letters
 * and backslashes are translated through a DriveMap. ResolveCase then matches each component
 * against what the directories really hold. Its tests build small trees under a scratch directory,
 * some with names that differ only in case, so they need a file system that keeps such names
 * apart.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "support/board_builder.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

// The returned function owns its map, so callers may pass a temporary. Keys have to be capitals,
// because MapDosPath asks for the letter in upper case.
DriveMap Drives(std::map<char, std::string> roots) {
  return [roots = std::move(roots)](char letter) -> std::optional<std::string> {
    auto it = roots.find(letter);
    if (it == roots.end()) return std::nullopt;
    return it->second;
  };
}

TEST(JoinDosPathTest, PlainConcatenationCutAt255) {
  EXPECT_EQ(JoinDosPath("C:\\QF\\", "FBASES.DAT"), "C:\\QF\\FBASES.DAT");
  EXPECT_EQ(JoinDosPath("", "QF.DAT"), "QF.DAT");
  EXPECT_EQ(JoinDosPath("DATA", "X"), "DATAX");  // nothing put between
  // 250 and 6 make 256, one over the limit, so the last character is lost.
  EXPECT_EQ(JoinDosPath(std::string(250, 'p'), "123456"), std::string(250, 'p') + "12345");
  EXPECT_EQ(JoinDosPath(std::string(255, 'p'), "X"), std::string(255, 'p'));
  EXPECT_EQ(JoinDosPath(std::string(300, 'p'), ""), std::string(255, 'p'));
}

// The whole names "." and ".." count as unsafe, and so does a slash, backslash or colon anywhere
// in the name. Dots alone are no reason: "..." and ".HIDDEN" pass, as do wildcards.
TEST(IsUnsafeDataNameTest, NamesThatCouldLeaveTheirDirectory) {
  struct Case {
    const char* name;
    bool unsafe;
  } cases[] = {
      {"DOOM.ZIP", false}, {"*.ZIP", false}, {"A?B", false}, {"...", false}, {".HIDDEN", false},
      {"", false},         {".", true},      {"..", true},   {"A/B", true},  {"..\\X", true},
      {"\\X", true},       {"/etc", true},   {"C:X", true},  {"X:", true},   {"A\\", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUnsafeDataName(c.name), c.unsafe) << c.name;
  }
}

TEST(MapDosPathTest, Translates) {
  // One root ends in a slash and one does not. The translation puts its own slash after either,
  // which is why D:\X becomes /mnt/d//X; Linux reads the doubled slash as one.
  DriveMap drives = Drives({{'C', "/srv/bbs"}, {'D', "/mnt/d/"}});
  struct Case {
    const char* dos;
    std::optional<std::string> native;
  } cases[] = {
      {"DATA\\FBASES.DAT", "DATA/FBASES.DAT"},
      {"/srv/bbs/data/", "/srv/bbs/data/"},  // forward slashes are kept
      {"data/x\\y", "data/x/y"},
      {"C:\\QF\\DATA\\", "/srv/bbs/QF/DATA/"},
      {"c:\\QF", "/srv/bbs/QF"},  // the letter in either case
      {"C:FOO", "/srv/bbs/FOO"},  // the same as C:\FOO
      {"C:", "/srv/bbs/"},
      {"C:/QF", "/srv/bbs/QF"},
      {"D:\\X", "/mnt/d//X"},
      {"E:\\X", std::nullopt},  // not mapped
      {"e:X", std::nullopt},
      {"1:X", "1:X"},  // no drive letter
      {"CC:X", "CC:X"},
      {":X", ":X"},
      {"X\\C:\\Y", "X/C:/Y"},  // a drive only at the start
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapDosPath(c.dos, drives), c.native) << c.dos;
  }
  // No drive map at all: every drive is unmapped.
  EXPECT_EQ(MapDosPath("C:\\X", DriveMap()), std::nullopt);
  // A path without a drive needs no map, so an empty one does no harm.
  EXPECT_EQ(MapDosPath("X", DriveMap()), "X");
}

TEST(MapDosPathTest, AsksForTheUpperCaseLetter) {
  std::string asked;
  DriveMap drives = [&asked](char letter) -> std::optional<std::string> {
    asked += letter;
    return std::string("/r");
  };
  MapDosPath("q:X", drives);
  MapDosPath("Q:X", drives);
  // One question for each path, and the small q arrives as a capital.
  EXPECT_EQ(asked, "QQ");
}

class ResolveCaseTest : public ::testing::Test {
 protected:
  // Creates the directories of `relative` as needed, writes the file and returns its full path.
  std::string Touch(const std::string& relative, const std::string& content = "") {
    size_t slash = relative.rfind('/');
    if (slash != std::string::npos) dir_.MakeDir(relative.substr(0, slash));
    board::WriteFile(dir_ / relative, content);
    return dir_ / relative;
  }
  ScratchDir dir_;
};

TEST_F(ResolveCaseTest, EveryComponentRegardlessOfCase) {
  Touch("Data/Sub/Fbases.Dat");
  ResolvedPath r = ResolveCase(dir_ / "DATA/SUB/FBASES.DAT");
  EXPECT_EQ(r.status, ResolvedPath::kFound);
  EXPECT_EQ(r.path, dir_ / "Data/Sub/Fbases.Dat");
  r = ResolveCase(dir_ / "data/sub/fbases.dat");
  EXPECT_EQ(r.path, dir_ / "Data/Sub/Fbases.Dat");
  // Repeated and trailing slashes, "." and "..".
  r = ResolveCase(dir_ / "DATA//SUB/./../SUB/FBASES.DAT");
  EXPECT_EQ(r.status, ResolvedPath::kFound);
  // Only the names are corrected. Doubled slashes, "." and ".." stay in the result as they were
  // written, and the SUB after ".." is looked up again.
  EXPECT_EQ(r.path, dir_ / "Data//Sub/./../Sub/Fbases.Dat");
  r = ResolveCase(dir_ / "DATA/SUB/");
  EXPECT_EQ(r.status, ResolvedPath::kFound);
  EXPECT_EQ(r.path, dir_ / "Data/Sub/");
}

TEST_F(ResolveCaseTest, AsWrittenFirstThenTheFirstInByteOrder) {
  Touch("Ab", "Ab");
  Touch("aB", "aB");
  Touch("AB", "AB");
  Touch("ab", "ab");
  EXPECT_EQ(ResolveCase(dir_ / "aB").path, dir_ / "aB");  // as written
  ::unlink((dir_ / "ab").c_str());
  // The exact name is gone, so the capitals decide: "A" is 0x41 and "a" is 0x61, which puts "AB"
  // ahead of "Ab" and "aB".
  EXPECT_EQ(ResolveCase(dir_ / "ab").path, dir_ / "AB");  // "AB" < "Ab" < "aB"
  ::unlink((dir_ / "AB").c_str());
  EXPECT_EQ(ResolveCase(dir_ / "ab").path, dir_ / "Ab");
  // Directories likewise: the first in byte order is taken even when the
  // file lies only in another.
  Touch("SUB/ONE");
  Touch("Sub/TWO");
  EXPECT_EQ(ResolveCase(dir_ / "sub/one").path, dir_ / "SUB/ONE");
  // There is no second try in Sub, where TWO lies. The result keeps the directory that was chosen
  // and the last name as asked.
  ResolvedPath r = ResolveCase(dir_ / "sub/two");
  EXPECT_EQ(r.status, ResolvedPath::kFileMissing);
  EXPECT_EQ(r.path, dir_ / "SUB/two");
  // Written exactly, Sub wins over SUB, and the file in it can be reached.
  EXPECT_EQ(ResolveCase(dir_ / "Sub/TWO").status, ResolvedPath::kFound);
}

TEST_F(ResolveCaseTest, OnlyAToZFold) {
  Touch("\xc3\xa9t\xc3\xa9.zip");  // "été" in UTF-8
  EXPECT_EQ(ResolveCase(dir_ / "\xc3\xa9T\xc3\xa9.ZIP").status, ResolvedPath::kFound);
  // The capital É is C3 89 and the small é is C3 A9. Neither byte pair is touched by the folding,
  // so the names stay different.
  EXPECT_EQ(ResolveCase(dir_ / "\xc3\x89T\xc3\x89.ZIP").status, ResolvedPath::kFileMissing);
  Touch("[x]");
  // Brackets and braces lie 0x20 apart just like the two cases of a letter; folding by that bit
  // alone would confuse them.
  EXPECT_EQ(ResolveCase(dir_ / "{X}").status, ResolvedPath::kFileMissing);
  EXPECT_EQ(ResolveCase(dir_ / "[X]").status, ResolvedPath::kFound);
}

// kFileMissing means that the directory exists and only the last name does not; the path then has
// the directory in its real case. Anything that fails earlier is kPathMissing, including a file
// used as a directory, which a trailing slash also asks for.
TEST_F(ResolveCaseTest, MissingFileAgainstMissingPath) {
  Touch("DATA/FILE");
  struct Case {
    std::string path;
    ResolvedPath::Status status;
    std::string resolved;
  } cases[] = {
      {dir_ / "data/none", ResolvedPath::kFileMissing, dir_ / "DATA/none"},
      {dir_ / "none/file", ResolvedPath::kPathMissing, ""},
      {dir_ / "none/deeper/file", ResolvedPath::kPathMissing, ""},
      {dir_ / "data/file/x", ResolvedPath::kPathMissing, ""},  // through a file
      {dir_ / "data/file/", ResolvedPath::kPathMissing, ""},
  };
  for (const auto& c : cases) {
    ResolvedPath r = ResolveCase(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    // An empty `resolved` marks the rows whose path is left unchecked.
    if (!c.resolved.empty()) {
      EXPECT_EQ(r.path, c.resolved) << c.path;
    }
  }
}

TEST_F(ResolveCaseTest, RelativePathsFromTheCurrentDirectory) {
  Touch("Data/Qf.Dat");
  ScopedChdir here(dir_.path());
  EXPECT_EQ(ResolveCase("DATA/QF.DAT").path, "Data/Qf.Dat");
  // A bare name lies in the current directory, which exists, so the file is missing and not the
  // path.
  EXPECT_EQ(ResolveCase("QF.DAT").status, ResolvedPath::kFileMissing);
  EXPECT_EQ(ResolveCase("QF.DAT").path, "QF.DAT");
  EXPECT_EQ(ResolveCase("NONE/QF.DAT").status, ResolvedPath::kPathMissing);
  EXPECT_EQ(ResolveCase("./data/qf.dat").path, "./Data/Qf.Dat");
}

TEST_F(ResolveCaseTest, LinksAreEntriesToo) {
  Touch("target", "t");
  ASSERT_EQ(::symlink("target", (dir_ / "Link").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir_ / "Dangling").c_str()), 0);
  EXPECT_EQ(ResolveCase(dir_ / "LINK").path, dir_ / "Link");
  // The entry itself is what counts. A lookup that followed the link would find no target and
  // report the name as missing.
  EXPECT_EQ(ResolveCase(dir_ / "DANGLING").status, ResolvedPath::kFound);
  EXPECT_EQ(ResolveCase(dir_ / "DANGLING").path, dir_ / "Dangling");
}

}  // namespace
}  // namespace qfx
