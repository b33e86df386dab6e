/*
 * Hashes a stream in stripes of 32 bytes, eight to each of four lanes. Update keeps up to 31
 * leftover bytes in pending_ for the next call, so the result does not depend on how the stream
 * was cut into pieces. Finish folds lanes, total length and leftover into one value without
 * changing the state, so feeding may go on afterwards.
 */
#include "platform/checksum.h"

#include <cstring>

namespace qfx {

namespace {

constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// r must lie in 1 to 63, as a shift by 64 is undefined.
inline uint64_t RotateLeft(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint64_t Load64(const unsigned char* p) {
  uint64_t v;
  // Copied because p may be unaligned; the value follows the machine's byte order.
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

uint64_t Checksum64::Round(uint64_t acc, uint64_t input) {
  acc += input * kPrime2;
  acc = RotateLeft(acc, 31);
  return acc * kPrime1;
}

void Checksum64::Update(const void* data, size_t n) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  total_ += n;
  if (pending_size_ > 0) {
    // With 20 bytes pending and 50 given, 12 complete the stripe, the loop below takes 32 and 6
    // stay pending.
    size_t take = n < 32 - pending_size_ ? n : 32 - pending_size_;
    std::memcpy(pending_ + pending_size_, in, take);
    pending_size_ += take;
    in += take;
    n -= take;
    if (pending_size_ < 32) return;
    for (int i = 0; i < 4; ++i) lanes_[i] = Round(lanes_[i], Load64(pending_ + 8 * i));
    pending_size_ = 0;
  }
  uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
  for (; n >= 32; in += 32, n -= 32) {
    a = Round(a, Load64(in));
    b = Round(b, Load64(in + 8));
    c = Round(c, Load64(in + 16));
    d = Round(d, Load64(in + 24));
  }
  lanes_[0] = a, lanes_[1] = b, lanes_[2] = c, lanes_[3] = d;
  std::memcpy(pending_, in, n);
  pending_size_ = n;
}

uint64_t Checksum64::Finish() const {
  uint64_t h = RotateLeft(lanes_[0], 1) + RotateLeft(lanes_[1], 7) + RotateLeft(lanes_[2], 12) +
               RotateLeft(lanes_[3], 18);
  for (uint64_t lane : lanes_) h = (h ^ Round(0, lane)) * kPrime1 + kPrime4;
  h += total_;
  const unsigned char* p = pending_;
  size_t n = pending_size_;
  // A tail of 13 bytes gives one word here and five single bytes below.
  for (; n >= 8; p += 8, n -= 8) h = RotateLeft(h ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
  for (; n > 0; ++p, --n) h = RotateLeft(h ^ (*p * kPrime5), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

std::string Checksum64::Hex() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  uint64_t h = Finish();
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) text[static_cast<size_t>(i)] = kDigits[h & 15];
  return text;
}

}  // namespace qfx
