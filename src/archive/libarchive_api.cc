/*
 * Binds the listed libarchive functions at run time, all or nothing: one missing symbol drops the
 * whole table and the library handle with it. Callers share the single table that Libarchive
 * keeps.
 */
#include "archive/libarchive_api.h"

#include <dlfcn.h>

#include <memory>

namespace qfx {

std::unique_ptr<LibarchiveApi> LoadLibarchive(const char* soname) {
  // Never closed once complete: the functions stay valid while a table is held.
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  auto api = std::make_unique<LibarchiveApi>();
  bool complete = true;
#define QFX_LIBARCHIVE_LOOKUP(name)                                         \
  api->name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  complete = complete && api->name != nullptr;
  QFX_LIBARCHIVE_FUNCTIONS(QFX_LIBARCHIVE_LOOKUP)
#undef QFX_LIBARCHIVE_LOOKUP
  if (!complete) {
    ::dlclose(library);
    return nullptr;
  }
  return api;
}

const LibarchiveApi* Libarchive() {
  // A failed load is remembered as well: the static then holds null, and later calls return
  // nullptr without trying again.
  static const std::unique_ptr<LibarchiveApi> api = LoadLibarchive(kLibarchiveName);
  return api.get();
}

}  // namespace qfx
