#ifndef QFX_PLATFORM_SHA256_H_
#define QFX_PLATFORM_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qfx {

// Compresses `count` blocks of 64 bytes, one after another, into `state`:
// the eight words of the hash so far.
using Sha256Blocks = void (*)(uint32_t state[8], const uint8_t* blocks, size_t count);
void Sha256BlocksPortable(uint32_t state[8], const uint8_t* blocks, size_t count);

// SHA-256 (FIPS 180-4) of a stream of bytes, fed piece by piece. Written
// here rather than taken from a library that every run would have to load.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  // Compressed with the CPU's SHA instructions where it has them and the
  // "sha-ni" fast path is on, else portably.
  Sha256();
  // Compressed with `blocks`: for tests that hold one way against another.
  explicit Sha256(Sha256Blocks blocks) : blocks_(blocks) { Reset(); }

  void Update(const void* data, size_t n);
  // The digest of everything fed; the hash starts over afterwards.
  Digest Finish();

  static std::string Hex(const Digest& digest);

 private:
  void Reset();

  Sha256Blocks blocks_;
  uint32_t state_[8];
  uint8_t pending_[64];
  size_t pending_size_ = 0;
  uint64_t total_ = 0;
};

}  // namespace qfx

#endif
