/*
 * Checks that SHA-256 comes out the same whichever block function does the work and however the
 * input is cut into calls. HashOf drives one hash object with a given block function, and the
 * parameterized tests run it for each Way. Known digests pin the result down first; the portable
 * function is then the yardstick for random content and for a hash object left to choose its own
 * function.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/sha256_ni.h"

namespace qfx {
namespace {

// The piece must not be zero, or the loop would never advance. The last call takes what remains:
// 130 bytes by 63 go in as 63, 63 and 4. Empty input makes no Update call.
std::string HashOf(Sha256Blocks blocks, const std::string& bytes, size_t piece) {
  Sha256 hash(blocks);
  for (size_t at = 0; at < bytes.size(); at += piece)
    hash.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
  return Sha256::Hex(hash.Finish());
}

struct Way {
  const char* name;
  Sha256Blocks blocks;
  bool usable;
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

class Sha256Test : public testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so instructions the CPU lacks are not
    // executed.
    if (!GetParam().usable) GTEST_SKIP() << "this CPU has no SHA instructions";
  }
};

TEST_P(Sha256Test, KnownDigestsFedInAnyPieces) {
  struct Case {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // 63 is one byte short of a block and 64 exactly one; 1 << 20 takes even the million bytes in
    // one call.
    for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{1000}, size_t{1} << 20}) {
      if (c.bytes.size() > 1000 && piece == 1) continue;
      EXPECT_EQ(HashOf(GetParam().blocks, c.bytes, piece), c.digest)
          << c.bytes.size() << " in " << piece;
    }
  }
}

// Every length from none to 1,000 bytes of random content, fed in random
// pieces, hashes as the portable way hashes it: the tail of every padding
// case and runs of many whole blocks in one call.
TEST_P(Sha256Test, AgreesWithThePortableWayOnRandomBytes) {
  std::mt19937 random(20240611);
  for (size_t length = 0; length <= 1000; ++length) {
    std::string bytes(length, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    size_t piece = 1 + random() % 300;
    // A piece of length + 1 gives the reference its input in one call and stays above zero when
    // length is 0.
    ASSERT_EQ(HashOf(GetParam().blocks, bytes, piece),
              HashOf(Sha256BlocksPortable, bytes, length + 1))
        << length << " bytes in pieces of " << piece;
  }
}

// Whichever way the CPU and QFX_SLOW choose gives the portable digest.
TEST(Sha256ChosenTest, HashesAsThePortableWay) {
  // 64 whole blocks and a tail of 17 bytes.
  std::string bytes(4096 + 17, 'q');
  Sha256 chosen;
  chosen.Update(bytes.data(), bytes.size());
  EXPECT_EQ(Sha256::Hex(chosen.Finish()), HashOf(Sha256BlocksPortable, bytes, bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Ways, Sha256Test,
                         testing::Values(Way{"Portable", Sha256BlocksPortable, true},
                                         Way{"ShaNi", Sha256BlocksNi, Sha256NiSupported()}),
                         [](const testing::TestParamInfo<Way>& info) { return info.param.name; });

}  // namespace
}  // namespace qfx
