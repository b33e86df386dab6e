#ifndef QFX_PLATFORM_CHECKSUM_H_
#define QFX_PLATFORM_CHECKSUM_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace qfx {

// A fast 64-bit checksum of a stream of bytes, fed piece by piece (the
// rounds of XXH64): it tells a file that is whole from one that is not,
// at memory speed. Not for telling apart content an adversary chose.
class Checksum64 {
 public:
  void Update(const void* data, size_t n);
  uint64_t Finish() const;
  // Finish as 16 hex digits.
  std::string Hex() const;

 private:
  static constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
  static constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

  static uint64_t Round(uint64_t acc, uint64_t input);

  uint64_t lanes_[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  unsigned char pending_[32] = {};
  size_t pending_size_ = 0;
  uint64_t total_ = 0;
};

}  // namespace qfx

#endif
