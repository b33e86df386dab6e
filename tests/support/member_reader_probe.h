#ifndef QFX_TESTS_SUPPORT_MEMBER_READER_PROBE_H_
#define QFX_TESTS_SUPPORT_MEMBER_READER_PROBE_H_

#include <cstdint>

#include "archive/archive_reader.h"

namespace qfx {

// What a MemberReader keeps to itself, for tests of its cap.
class MemberReaderProbe {
 public:
  // Bytes taken from the member so far, Finish included.
  static int64_t BytesRead(const MemberReader& member) { return member.taken_; }
};

}  // namespace qfx

#endif
