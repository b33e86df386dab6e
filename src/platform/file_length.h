#ifndef QFX_PLATFORM_FILE_LENGTH_H_
#define QFX_PLATFORM_FILE_LENGTH_H_

#include <cstdint>

namespace qfx {

// The length of the open file `fd`; false, with errno set, when the system
// cannot tell it.
bool OpenFileLength(int fd, int64_t* length);

}  // namespace qfx

#endif
