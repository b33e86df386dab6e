#ifndef QFX_PLATFORM_FAST_PATHS_H_
#define QFX_PLATFORM_FAST_PATHS_H_

#include <string_view>

namespace qfx {

// Whether the fast path of that name is on. Every one is, unless QFX_SLOW
// (read once, here only) lists it: names separated by commas, or "all". The
// bench times each path on and off this way (qfx-bench --slow NAME, or
// --slow each: it finds the names as the literals passed here in src/); a
// slow path gives the same bytes, only later.
bool FastPathOn(std::string_view name);

}  // namespace qfx

#endif
