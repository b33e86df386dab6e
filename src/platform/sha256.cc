/*
 * Computes SHA-256 over a stream that arrives in pieces of any size. Update compresses whole
 * 64-byte blocks straight from the caller's memory and keeps the remainder in pending_, so between
 * calls fewer than 64 bytes wait there. Finish sends the padding through Update as well, reads the
 * digest out of state_ and resets the object for the next stream. The block function is picked at
 * construction, and both choices work on the same eight-word state.
 */
#include "platform/sha256.h"

#include <cstring>

#include "platform/fast_paths.h"
#include "platform/sha256_ni.h"

namespace qfx {

// The SHA-NI rounds load these four at a time from an index, so order and contiguity matter there
// too.
const uint32_t kSha256Round[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

namespace {

// n must lie in 1 to 31: with 0 the left shift would be by 32, which is undefined.
inline uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void CompressPortable(uint32_t state[8], const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Words are big-endian whatever the host: bytes 61 62 63 80 give 0x61626380. The casts keep a
    // high byte from being shifted into the sign bit of an int.
    w[i] = static_cast<uint32_t>(block[4 * i]) << 24 |
           static_cast<uint32_t>(block[4 * i + 1]) << 16 |
           static_cast<uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
  }
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t s1 = Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25);
    uint32_t choose = (e & f) ^ (~e & g);
    uint32_t t1 = h + s1 + choose + kSha256Round[i] + w[i];
    uint32_t s0 = Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22);
    uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    uint32_t t2 = s0 + majority;
    // Runs from h down to a so that each variable is read before it is overwritten; e needs the
    // old d, and a comes last.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a, state[1] += b, state[2] += c, state[3] += d;
  state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

}  // namespace

void Sha256::Reset() {
  static constexpr uint32_t kStart[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(state_, kStart, sizeof state_);
  pending_size_ = 0;
  total_ = 0;
}

void Sha256BlocksPortable(uint32_t state[8], const uint8_t* blocks, size_t count) {
  for (; count > 0; --count, blocks += 64) CompressPortable(state, blocks);
}

Sha256::Sha256() {
  // Chosen on first use, not as the program starts: a hash made by another
  // file's static initialiser would find the choice not yet made.
  static const Sha256Blocks chosen =
      FastPathOn("sha-ni") && Sha256NiSupported() ? Sha256BlocksNi : Sha256BlocksPortable;
  blocks_ = chosen;
  Reset();
}

void Sha256::Update(const void* data, size_t n) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  total_ += n;
  if (pending_size_ > 0) {
    // Tops up the waiting block first. With 60 bytes pending and 10 fed, 4 complete the block and
    // 6 are left for the code below.
    size_t take = n < 64 - pending_size_ ? n : 64 - pending_size_;
    std::memcpy(pending_ + pending_size_, in, take);
    pending_size_ += take;
    in += take;
    n -= take;
    // Still short of a block: going on would set pending_size_ to the 0 bytes left and lose what
    // is waiting.
    if (pending_size_ < 64) return;
    blocks_(state_, pending_, 1);
    pending_size_ = 0;
  }
  size_t whole = n / 64;
  if (whole > 0) blocks_(state_, in, whole);
  in += whole * 64;
  n -= whole * 64;
  // Fewer than 64 bytes remain and pending_ is empty here, so the copy starts at its front and
  // fits.
  std::memcpy(pending_, in, n);
  pending_size_ = n;
}

Sha256::Digest Sha256::Finish() {
  // Taken before the padding goes in, since Update adds that to total_ too.
  uint64_t bits = total_ * 8;
  uint8_t pad[72] = {0x80};
  // The 0x80 byte and zeros must end 8 bytes short of a block boundary, leaving room for the
  // length. With 3 bytes pending that is 53, and 3 + 53 + 8 = 64; with 56 pending it spills into a
  // second block, 64 + 8 = 72, the full size of pad.
  size_t pad_size = (pending_size_ < 56 ? 56 : 120) - pending_size_;
  for (int i = 0; i < 8; ++i)
    pad[pad_size + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  // Ends exactly on a block boundary, so nothing stays pending and state_ is final.
  Update(pad, pad_size + 8);
  Digest digest;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j)
      digest[static_cast<size_t>(4 * i + j)] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
  }
  Reset();
  return digest;
}

std::string Sha256::Hex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

}  // namespace qfx
