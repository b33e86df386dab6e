/*
 * Looks names up in a list kept in a function-local static, so a later change to the environment
 * has no effect.
 */
#include "platform/fast_paths.h"

#include <cstdlib>
#include <string>

namespace qfx {

namespace {

// Items must match whole, spaces included: "a, b" lists "a" and " b".
bool Listed(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    if (item == name || item == "all") return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

bool FastPathOn(std::string_view name) {
  static const std::string slow = [] {
    const char* value = std::getenv("QFX_SLOW");
    return std::string(value ? value : "");
  }();
  return !Listed(slow, name);
}

}  // namespace qfx
