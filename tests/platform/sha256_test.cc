/*
 * Checks SHA-256 digests against fixed hex strings, feeding the same bytes in pieces of several
 * sizes, since the result must not depend on how the input is split.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace qfx {
namespace {

// Empty input makes no Update call, so that case tests Finish alone. A piece of zero would loop
// forever on other input.
std::string HashOf(const std::string& bytes, size_t piece) {
  Sha256 hash;
  for (size_t at = 0; at < bytes.size(); at += piece)
    hash.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
  return Sha256::Hex(hash.Finish());
}

TEST(Sha256Test, KnownDigestsFedInAnyPieces) {
  struct Case {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{1000}, size_t{1} << 20}) {
      // One byte at a time would take a million Update calls.
      if (c.bytes.size() > 1000 && piece == 1) continue;
      EXPECT_EQ(HashOf(c.bytes, piece), c.digest) << c.bytes.size() << " in " << piece;
    }
  }
}

}  // namespace
}  // namespace qfx
