#ifndef QFX_PLATFORM_SHA256_H_
#define QFX_PLATFORM_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qfx {

// SHA-256 (FIPS 180-4) of a stream of bytes, fed piece by piece. Written
// here rather than taken from a library that every run would have to load.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256() { Reset(); }

  void Update(const void* data, size_t n);
  // The digest of everything fed; the hash starts over afterwards.
  Digest Finish();

  static std::string Hex(const Digest& digest);

 private:
  void Reset();
  void Block(const uint8_t* block);

  uint32_t state_[8];
  uint8_t pending_[64];
  size_t pending_size_ = 0;
  uint64_t total_ = 0;
};

}  // namespace qfx

#endif
