/*
 * Answers digest requests from an SQLite table keyed by native path, and falls back to reading the
 * file. DigestOf stamps the file, tries Lookup, hashes on a miss and may pass the result to Store,
 * which gathers inserts in a transaction that Commit ends. The two prepared statements double as
 * state: a null lookup_ or store_ turns that half off, so a cache that failed to open or was given
 * up needs no further checks. Failures of the database cost speed but do not end the run.
 */
#include "store/hash_cache.h"

#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/checked_file.h"
#include "platform/dos_path.h"
#include "platform/file_stamp.h"
#include "store/sqlite_api.h"

namespace qfx {

namespace {

constexpr int kSchema = 1;
constexpr int kBusyMs = 2000;
// Added entries are committed in batches, so another run waits little.
constexpr int kBatch = 256;
// A file changed within this long of being read may change again within
// the same stamp: it is not kept.
constexpr int64_t kRacyNs = 2'000'000'000;

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS hashes (path TEXT PRIMARY KEY, size INTEGER NOT NULL, "
    "mtime_ns INTEGER NOT NULL, sha256 BLOB NOT NULL)";

bool Damaged(int code) {
  // Extended result codes carry the primary code in the low byte: SQLITE_CORRUPT_VTAB, 267, gives
  // 267 & 0xFF = 11, SQLITE_CORRUPT.
  int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_SCHEMA;
}

}  // namespace

HashCache::HashCache(DiskInterface& disk, const HostSettings& settings, bool may_write,
                     Diagnostics& diagnostics)
    : disk_(disk), diagnostics_(diagnostics) {
  std::optional<std::string> host = disk.MappedPath(JoinDosPath(settings.data_path, kFileName));
  if (host) path_ = *host;
  Open(may_write);
}

HashCache::~HashCache() {
  // Commit has to precede Close, since closing the connection rolls back an open transaction.
  Commit();
  Close();
}

void HashCache::Open(bool may_write) {
  if (Sqlite() == nullptr || path_.empty()) return;
  Opened opened = TryOpen(may_write);
  // Only one remake is tried, so a file that stays unusable cannot loop.
  if (opened == Opened::kDamaged && may_write) {
    ::unlink(path_.c_str());
    ::unlink((path_ + "-journal").c_str());
    opened = TryOpen(may_write);
  }
  // A user who may not write there still reads what is there.
  if (opened == Opened::kNone && may_write) TryOpen(false);
}

HashCache::Opened HashCache::TryOpen(bool may_write) {
  const SqliteApi& api = *Sqlite();
  // Never through a link at the fixed name, as every file qfx writes.
  int flags = (may_write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
              SQLITE_OPEN_NOFOLLOW;
  if (!may_write && ::access(path_.c_str(), R_OK) != 0) return Opened::kNone;
  int code = api.sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    // SQLite may hand back a handle even when opening fails, so it is closed here too.
    Close();
    return Opened::kNone;
  }
  api.sqlite3_busy_timeout(db_, kBusyMs);
  writable_ = may_write;
  if (writable_) {
    // Opening does not read the file yet; damage first shows when this statement runs.
    code = api.sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) {
      std::string version = "PRAGMA user_version = " + std::to_string(kSchema);
      code = api.sqlite3_exec(db_, version.c_str(), nullptr, nullptr, nullptr);
    }
    // A file this user may not write, or another run busy writing it: it
    // is read as it is, and nothing is added.
    int primary = code & 0xFF;
    if (primary == SQLITE_READONLY || primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
      writable_ = false;
      code = SQLITE_OK;
    }
    if (code != SQLITE_OK) {
      Close();
      return Damaged(code) ? Opened::kDamaged : Opened::kNone;
    }
  }
  code = api.sqlite3_prepare_v2(
      db_, "SELECT sha256 FROM hashes WHERE path = ?1 AND size = ?2 AND mtime_ns = ?3", -1,
      &lookup_, nullptr);
  // Without write access store_ stays null, and Store then returns at once.
  if (code == SQLITE_OK && writable_) {
    code = api.sqlite3_prepare_v2(
        db_, "INSERT OR REPLACE INTO hashes (path, size, mtime_ns, sha256) VALUES (?1, ?2, ?3, ?4)",
        -1, &store_, nullptr);
  }
  if (code != SQLITE_OK) {
    // A table of another shape is as good as damaged.
    bool remake = writable_ && (Damaged(code) || (code & 0xFF) == SQLITE_ERROR);
    // Close clears writable_, so remake is worked out before it.
    Close();
    return remake ? Opened::kDamaged : Opened::kNone;
  }
  return Opened::kOpen;
}

void HashCache::Close() {
  const SqliteApi* api = Sqlite();
  if (api == nullptr) return;
  // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while one is left.
  if (lookup_ != nullptr) api->sqlite3_finalize(lookup_);
  if (store_ != nullptr) api->sqlite3_finalize(store_);
  if (db_ != nullptr) api->sqlite3_close(db_);
  lookup_ = store_ = nullptr;
  db_ = nullptr;
  in_transaction_ = false;
  writable_ = false;
}

void HashCache::GiveUp(int code) {
  if (db_ == nullptr) return;
  // Taken before Close clears writable_; a run that only reads does not delete the file.
  bool damaged = Damaged(code) && writable_;
  if (in_transaction_) Sqlite()->sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  Close();
  diagnostics_.Warning(path_ + (damaged ? ": damaged, made anew by the next run that may write it"
                                        : ": cannot be used now; files are read in full"));
  if (damaged) ::unlink(path_.c_str());
}

bool HashCache::Lookup(const std::string& native, int64_t size, int64_t mtime_ns,
                       Sha256::Digest* digest) {
  if (lookup_ == nullptr) return false;
  const SqliteApi& api = *Sqlite();
  api.sqlite3_bind_text(lookup_, 1, native.data(), static_cast<int>(native.size()),
                        SQLITE_TRANSIENT);
  api.sqlite3_bind_int64(lookup_, 2, size);
  api.sqlite3_bind_int64(lookup_, 3, mtime_ns);
  int code = api.sqlite3_step(lookup_);
  bool found = false;
  if (code == SQLITE_ROW) {
    const void* blob = api.sqlite3_column_blob(lookup_, 0);
    // A blob of another length than a digest counts as a miss, and a later Store can replace it.
    if (blob != nullptr &&
        api.sqlite3_column_bytes(lookup_, 0) == static_cast<int>(digest->size())) {
      std::memcpy(digest->data(), blob, digest->size());
      found = true;
    }
  }
  // The blob belongs to the statement and is gone after the reset, hence the copy above; the reset
  // also ends the read.
  api.sqlite3_reset(lookup_);
  // A busy database is a plain miss; other errors end the use of the cache.
  if (code != SQLITE_ROW && code != SQLITE_DONE && (code & 0xFF) != SQLITE_BUSY) GiveUp(code);
  return found;
}

void HashCache::Store(const std::string& native, int64_t size, int64_t mtime_ns,
                      const Sha256::Digest& digest) {
  if (store_ == nullptr) return;
  const SqliteApi& api = *Sqlite();
  if (!in_transaction_) {
    // Takes the write lock now rather than at the first insert. If another run still holds it
    // after kBusyMs, this digest is just not kept and the next Store tries again.
    if (api.sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    in_transaction_ = true;
  }
  api.sqlite3_bind_text(store_, 1, native.data(), static_cast<int>(native.size()),
                        SQLITE_TRANSIENT);
  api.sqlite3_bind_int64(store_, 2, size);
  api.sqlite3_bind_int64(store_, 3, mtime_ns);
  api.sqlite3_bind_blob(store_, 4, digest.data(), static_cast<int>(digest.size()),
                        SQLITE_TRANSIENT);
  int code = api.sqlite3_step(store_);
  api.sqlite3_reset(store_);
  if (code != SQLITE_DONE) return GiveUp(code);
  if (++pending_ >= kBatch) Commit();
}

void HashCache::Commit() {
  if (!in_transaction_ || db_ == nullptr) return;
  int code = Sqlite()->sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  in_transaction_ = false;
  pending_ = 0;
  // Entries of a batch that fails to commit are lost, and a later run reads those files again.
  if (code != SQLITE_OK) GiveUp(code);
}

Sha256::Digest HashCache::DigestOf(const std::string& path) {
  std::optional<std::string> native = disk_.NativePath(path);
  FileStamp before{-1, -1};
  bool stamped = false;
  // Without a native path or a stamp the file is read in full and its digest is not kept.
  if (native) {
    if (std::optional<FileStamp> stamp = StampOf(*native)) {
      // Stamped before reading, so that a change during the read shows against the stamp taken
      // afterwards.
      before = *stamp;
      stamped = true;
    }
  }
  Sha256::Digest digest;
  if (stamped && Lookup(*native, before.size, before.mtime_ns, &digest)) {
    ++hits_;
    return digest;
  }
  ++misses_;
  CheckedFile in(disk_, path, OpenMode::kRead);
  Sha256 hash;
  std::vector<char> buffer(1 << 20);
  int64_t at = 0;
  while (size_t got = in.ReadSome(at, buffer.data(), buffer.size())) {
    hash.Update(buffer.data(), got);
    at += static_cast<int64_t>(got);
  }
  in.Close();
  digest = hash.Finish();
  // Kept only when the file did not change while it was read, nor so
  // lately that it could change again under the same stamp.
  if (stamped && before.size == at && StampOf(*native) == std::optional<FileStamp>(before) &&
      NowNs() - before.mtime_ns > kRacyNs) {
    // With kRacyNs at 2 s, a file changed 1 s ago is not kept, one changed 3 s ago is.
    Store(*native, before.size, before.mtime_ns, digest);
  }
  return digest;
}

}  // namespace qfx
