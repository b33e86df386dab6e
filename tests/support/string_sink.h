#ifndef QFX_TESTS_SUPPORT_STRING_SINK_H_
#define QFX_TESTS_SUPPORT_STRING_SINK_H_

#include <cstddef>
#include <string>

#include "platform/console.h"

namespace qfx {

// Console bytes caught in a string.
class StringSink : public OutputSink {
 public:
  bool Write(const char* data, size_t n) override {
    text.append(data, n);
    return true;
  }
  std::string text;
};

}  // namespace qfx

#endif
