#ifndef QFX_STORE_HASH_CACHE_H_
#define QFX_STORE_HASH_CACHE_H_

#include <cstdint>
#include <string>

#include "platform/diagnostics.h"
#include "platform/disk.h"
#include "platform/sha256.h"
#include "store/host_settings.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qfx {

// The SHA-256 of the board's files, kept in QFX-HASH.DB in data_path by
// Linux path, size and modification time, so that a file unchanged since
// a run read it is never read again. Only a run that may write there adds
// to it; one that may not reads it, or does without. A cache that is
// missing or damaged is made anew; one that cannot be had at all (no
// SQLite) is done without: it only ever saves reading.
class HashCache {
 public:
  static constexpr const char* kFileName = "QFX-HASH.DB";

  HashCache(DiskInterface& disk, const HostSettings& settings, bool may_write,
            Diagnostics& diagnostics);
  ~HashCache();
  HashCache(const HashCache&) = delete;
  HashCache& operator=(const HashCache&) = delete;

  // The digest of the file at `path` (a DOS path): from the cache when its
  // entry is current, else read through the disk (a failure ends the run)
  // and kept.
  Sha256::Digest DigestOf(const std::string& path);

  // Makes what was added durable; done at the end too.
  void Commit();

  int64_t hits() const { return hits_; }
  int64_t misses() const { return misses_; }

 private:
  enum class Opened { kOpen, kNone, kDamaged };
  void Open(bool may_write);
  Opened TryOpen(bool may_write);
  void Close();
  // Leaves the cache alone for the rest of the run, after a failure.
  void GiveUp(int code);
  bool Lookup(const std::string& native, int64_t size, int64_t mtime_ns, Sha256::Digest* digest);
  void Store(const std::string& native, int64_t size, int64_t mtime_ns,
             const Sha256::Digest& digest);

  DiskInterface& disk_;
  Diagnostics& diagnostics_;
  std::string path_;  // the Linux path; empty without one
  sqlite3* db_ = nullptr;
  sqlite3_stmt* lookup_ = nullptr;
  sqlite3_stmt* store_ = nullptr;
  bool writable_ = false;
  bool in_transaction_ = false;
  int pending_ = 0;
  int64_t hits_ = 0;
  int64_t misses_ = 0;
};

}  // namespace qfx

#endif
