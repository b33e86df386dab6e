#ifndef QFX_STORE_SQLITE_API_H_
#define QFX_STORE_SQLITE_API_H_

#include <sqlite3.h>

namespace qfx {

// The SQLite functions the hash cache calls, each under its own name.
#define QFX_SQLITE_FUNCTIONS(X) \
  X(sqlite3_open_v2)            \
  X(sqlite3_close)              \
  X(sqlite3_busy_timeout)       \
  X(sqlite3_exec)               \
  X(sqlite3_prepare_v2)         \
  X(sqlite3_bind_text)          \
  X(sqlite3_bind_int64)         \
  X(sqlite3_bind_blob)          \
  X(sqlite3_step)               \
  X(sqlite3_reset)              \
  X(sqlite3_finalize)           \
  X(sqlite3_column_blob)        \
  X(sqlite3_column_bytes)       \
  X(sqlite3_column_int64)

// SQLite is opened the first time a cache is, as libarchive is: most runs
// never hash a file and need not map it.
struct SqliteApi {
#define QFX_SQLITE_POINTER(name) decltype(&::name) name = nullptr;
  QFX_SQLITE_FUNCTIONS(QFX_SQLITE_POINTER)
#undef QFX_SQLITE_POINTER
};

// The library the package depends on, by its ABI name.
inline constexpr const char* kSqliteName = "libsqlite3.so.0";

// Loaded once on first use and kept for the whole run; nullptr when it
// cannot be loaded.
const SqliteApi* Sqlite();

}  // namespace qfx

#endif
