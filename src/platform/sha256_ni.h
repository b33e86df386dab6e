#ifndef QFX_PLATFORM_SHA256_NI_H_
#define QFX_PLATFORM_SHA256_NI_H_

#include <cstddef>
#include <cstdint>

namespace qfx {

// The sixty-four round constants of SHA-256, in sha256.cc.
extern const uint32_t kSha256Round[64];

// Whether this CPU has the x86 SHA instructions (and the SSE4.1 they are
// used with here).
bool Sha256NiSupported();

// Sha256BlocksPortable's work with those instructions: two rounds an
// instruction, the message schedule four words at a time. Only where
// Sha256NiSupported(); elsewhere it is Sha256BlocksPortable.
void Sha256BlocksNi(uint32_t state[8], const uint8_t* blocks, size_t count);

}  // namespace qfx

#endif
