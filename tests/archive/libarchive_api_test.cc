/*
 * Checks that loading libarchive at run time yields a table with its functions filled in, and a
 * null pointer when the library or its functions cannot be found.
 */
#include "archive/libarchive_api.h"

#include <gtest/gtest.h>

namespace qfx {
namespace {

TEST(LibarchiveApiTest, LoadsEveryFunctionOfTheLibraryThePackageDependsOn) {
  std::unique_ptr<LibarchiveApi> api = LoadLibarchive(kLibarchiveName);
  ASSERT_NE(api, nullptr);
// Stringizing the name shows which function is missing.
#define QFX_EXPECT_LOADED(name) EXPECT_NE(api->name, nullptr) << #name;
  QFX_LIBARCHIVE_FUNCTIONS(QFX_EXPECT_LOADED)
#undef QFX_EXPECT_LOADED
  EXPECT_EQ(Libarchive(), Libarchive());
  ASSERT_NE(Libarchive(), nullptr);
}

TEST(LibarchiveApiTest, AMissingLibraryOrFunctionGivesNoTable) {
  EXPECT_EQ(LoadLibarchive("libqfx-no-such-library.so.0"), nullptr);
  // libc is there but has none of the functions.
  EXPECT_EQ(LoadLibarchive("libc.so.6"), nullptr);
}

}  // namespace
}  // namespace qfx
