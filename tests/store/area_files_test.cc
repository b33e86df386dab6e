#include "store/area_files.h"

#include <gtest/gtest.h>

#include <string>

namespace qfx {
namespace {

TEST(AreaFilesTest, UsableNames) {
  struct Case {
    std::string name;
    bool usable;
  } cases[] = {
      {"WOLF3D.ZIP", true}, {"a.b", true},        {"123456789012", true},  {"1234567890123", false},
      {"TWO WORDS", false}, {"TAB\tNAME", false}, {"A:B", false},          {"BACK\\SLASH", false},
      {"", false},          {"DEL\x7F", false},   {"\xE9t\xE9.ZIP", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnusableNameReason(c.name) == nullptr, c.usable) << c.name;
  }
}

TEST(AreaFilesTest, ShortNames) {
  struct Case {
    std::string name;
    bool short_name;
  } cases[] = {
      {"WOLF3D.ZIP", true},
      {"a.b", true},
      {"README", true},
      {"12345678.123", true},
      {"\xE9T\xE9.ZIP", true},
      {"F-1_$~!.{}@", true},
      {"123456789.ZIP", false},
      {"GAME.ZIPX", false},
      {"A.B.C", false},
      {".ZIP", false},
      {"GAME.", false},
      {".", false},
      {"..", false},
      {"../X.ZIP", false},
      {"C:X.ZIP", false},
      {"A\\B.ZIP", false},
      {"TWO W.ZIP", false},
      {"W*.ZIP", false},
      {"W?.ZIP", false},
      {"A+B.ZIP", false},
      {"TAB\t.ZIP", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortNameReason(c.name) == nullptr, c.short_name) << c.name;
  }
}

TEST(AreaFilesTest, BoardFilesInAnyCase) {
  for (const char* name :
       {"FILES.BBS", "files.bbs", "File_Id.Diz", "desc.sdi", "GAMES.DIR", "x.dir", "verbose.dat",
        "QF.DAT", "fbases.dat", "QFX-ADD.CFG", "qfx-list.cfg", "QFX-ANNOUNCE.TXT"}) {
    EXPECT_TRUE(IsBoardFileName(name)) << name;
  }
  for (const char* name : {"WOLF3D.ZIP", "DIR", "FILES.BB", "QFX.CFG", "QF.DA", "ADIR.ZIP"}) {
    EXPECT_FALSE(IsBoardFileName(name)) << name;
  }
}

}  // namespace
}  // namespace qfx
