#ifndef QFX_TESTS_FUZZ_FUZZ_SCRATCH_H_
#define QFX_TESTS_FUZZ_FUZZ_SCRATCH_H_

#include <string>
#include <string_view>

namespace qfx_fuzz {

// A directory of this process's own under $TMPDIR (or /tmp), made on the
// first call, made the current directory and removed at exit. Ends with "/".
const std::string& ScratchDir();

// Replaces the file's bytes; aborts when the file cannot be written.
void WriteBytes(const std::string& path, std::string_view bytes);

}  // namespace qfx_fuzz

#endif
