/*
 * Binds the SQLite functions at run time, all or none: a library lacking one of the listed symbols
 * is closed again and counts as not loaded, so callers need test only the table's pointer.
 */
#include "store/sqlite_api.h"

#include <dlfcn.h>

#include <memory>

namespace qfx {

namespace {

std::unique_ptr<SqliteApi> LoadSqlite() {
  // Never closed once complete: the functions stay valid for the run.
  void* library = ::dlopen(kSqliteName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  auto api = std::make_unique<SqliteApi>();
  bool complete = true;
// The SQLite header is used only for each pointer's type; the symbol looked up is the listed name
// as a string.
#define QFX_SQLITE_LOOKUP(name)                                             \
  api->name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  complete = complete && api->name != nullptr;
  QFX_SQLITE_FUNCTIONS(QFX_SQLITE_LOOKUP)
#undef QFX_SQLITE_LOOKUP
  if (!complete) {
    ::dlclose(library);
    return nullptr;
  }
  return api;
}

}  // namespace

const SqliteApi* Sqlite() {
  // A failure is kept too: later calls return the same nullptr without another try. The language
  // runs this initializer once even when threads race to it.
  static const std::unique_ptr<SqliteApi> api = LoadSqlite();
  return api.get();
}

}  // namespace qfx
