/*
 * Runs a digest cache over two small files and counts hits and misses to see when a file is read
 * again. Each pass opens a new cache on the same database file, so a hit in a later pass must come
 * from what an earlier one stored. File ages are set by hand, because size and modification time
 * decide whether a stored digest still holds. Damaged databases, runs that may not write and a
 * symbolic link in the database's place are covered too.
 */
#include "store/hash_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/scratch_dir.h"
#include "support/string_sink.h"

namespace qfx {
namespace {

// Sets a file's modification time `seconds` ago: a file changed just now
// is never kept.
void Age(const std::string& path, int seconds) {
  // The first element is the access time and the second the modification time; both are set to the
  // same whole second.
  struct timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

Sha256::Digest DigestOfText(const std::string& text) {
  Sha256 hash;
  hash.Update(text.data(), text.size());
  return hash.Finish();
}

class HashCacheTest : public ::testing::Test {
 protected:
  HashCacheTest() : diagnostics_(errors_) {
    dir_.MakeDir("DATA");
    settings_.data_path = dir_.path() + "/DATA/";
    Put("ONE.ZIP", "one");
    Put("TWO.ZIP", "two");
  }

  // Writing sets the modification time to now, so the age must be set afterwards. The default of
  // 60 seconds is old enough for a digest to be kept.
  void Put(const std::string& name, const std::string& text, int age = 60) {
    board::WriteFile(dir_ / name, text);
    Age(dir_ / name, age);
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  std::string Cache() const { return dir_ / "DATA/QFX-HASH.DB"; }

  // Both files through a cache, which is then closed; its hits and misses.
  std::pair<int64_t, int64_t> Pass(bool may_write = true) {
    // The cache lives until the function returns, so the counts are read while it is open and the
    // next pass starts from the stored file.
    HashCache cache(disk_, settings_, may_write, diagnostics_);
    EXPECT_EQ(cache.DigestOf(Path("ONE.ZIP")), DigestOfText(board::ReadFile(Path("ONE.ZIP"))));
    EXPECT_EQ(cache.DigestOf(Path("TWO.ZIP")), DigestOfText(board::ReadFile(Path("TWO.ZIP"))));
    return {cache.hits(), cache.misses()};
  }

  ScratchDir dir_;
  RealDisk disk_;
  HostSettings settings_;
  StringSink errors_;
  Diagnostics diagnostics_;
};

TEST_F(HashCacheTest, AnUnchangedFileIsReadOnce) {
  EXPECT_EQ(Pass(), std::make_pair(int64_t{0}, int64_t{2}));
  EXPECT_TRUE(board::FileExists(Cache()));
  EXPECT_EQ(Pass(), std::make_pair(int64_t{2}, int64_t{0}));

  // A new size, or the same size at another time: read again.
  Put("ONE.ZIP", "one more");
  // "owt" is as long as "two", so only the time, 30 seconds ago and not 60, tells them apart.
  Put("TWO.ZIP", "owt", 30);
  EXPECT_EQ(Pass(), std::make_pair(int64_t{0}, int64_t{2}));
  EXPECT_EQ(Pass(), std::make_pair(int64_t{2}, int64_t{0}));
  EXPECT_EQ(errors_.text, "");
}

TEST_F(HashCacheTest, AFileChangedJustNowIsNotKept) {
  Put("TWO.ZIP", "two", 0);
  Pass();
  // ONE.ZIP was kept and hits; TWO.ZIP was too fresh to store and misses again.
  EXPECT_EQ(Pass(), std::make_pair(int64_t{1}, int64_t{1}));
}

TEST_F(HashCacheTest, ARunThatMayNotWriteReadsTheCacheAndAddsNothing) {
  EXPECT_EQ(Pass(false), std::make_pair(int64_t{0}, int64_t{2}));
  EXPECT_FALSE(board::FileExists(Cache()));
  Pass();
  Put("TWO.ZIP", "changed");
  EXPECT_EQ(Pass(false), std::make_pair(int64_t{1}, int64_t{1}));
  // The same counts as the pass before show that the new digest of TWO.ZIP was not stored.
  EXPECT_EQ(Pass(false), std::make_pair(int64_t{1}, int64_t{1}));
}

TEST_F(HashCacheTest, ADamagedCacheIsMadeAnew) {
  // The second text opens with the header string of a real SQLite file, so a check of those first
  // 16 bytes alone would accept it.
  const std::string damaged[] = {
      std::string(4096, 'x'),
      "SQLite format 3" + std::string(1, '\0') + std::string(5000, '\xff'),
  };
  for (const std::string& bytes : damaged) {
    board::WriteFile(Cache(), bytes);
    EXPECT_EQ(Pass(), std::make_pair(int64_t{0}, int64_t{2}));
    EXPECT_EQ(Pass(), std::make_pair(int64_t{2}, int64_t{0}));
  }
  // One a run may only read is done without.
  board::WriteFile(Cache(), std::string(4096, 'x'));
  EXPECT_EQ(Pass(false), std::make_pair(int64_t{0}, int64_t{2}));
  EXPECT_EQ(board::ReadFile(Cache()), std::string(4096, 'x'));
}

TEST_F(HashCacheTest, ALinkAtTheCachesNameIsNotFollowed) {
  // The target does not exist, so following the link while creating the database would make it
  // appear. Both passes miss, as nothing is stored.
  std::string elsewhere = dir_ / "elsewhere";
  ASSERT_EQ(::symlink(elsewhere.c_str(), Cache().c_str()), 0);
  EXPECT_EQ(Pass(), std::make_pair(int64_t{0}, int64_t{2}));
  EXPECT_EQ(Pass(), std::make_pair(int64_t{0}, int64_t{2}));
  EXPECT_FALSE(board::FileExists(elsewhere));
}

}  // namespace
}  // namespace qfx
