#ifndef QFX_PLATFORM_DISK_H_
#define QFX_PLATFORM_DISK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qfx {

// What a directory search gives for a file that is found.
struct FoundFile {
  int32_t size = 0;        // bytes, capped at 2,147,483,647
  uint32_t dos_stamp = 0;  // date in the high 16 bits, time in the low
};

enum class OpenMode {
  kReadWrite,       // an existing record or byte file; never created
  kRead,            // an existing file, only read (text files; board files in read-only runs)
  kCreate,          // a text file created anew, or emptied
  kAppend,          // an existing text file, written after its last byte
  kCreateOrAppend,  // a text file, made when missing; every write lands at its end then
  // kCreate, kAppend and kCreateOrAppend are for files of fixed names
  // (QFX-ANNOUNCE.TXT, FILES.BBS): a symbolic link in that place is refused
  // (5), never written through.
  //
  // A data file made anew, only where no entry of its name is (in any
  // case): a file, a link or anything else in its place is 80 (file
  // exists), and nothing is opened. Its Sync makes its inode durable too.
  kCreateNew,
  // kRead, but never through a symbolic link in its place (5): for a file
  // another program dropped (the mailer's inbound).
  kReadOwn,
};

// What an entry of a directory is, a symbolic link told by what it leads
// to: kOther for a device, a FIFO, a socket or a link that leads nowhere.
// kLink only where the link itself is asked about (KindOfItself).
enum class EntryKind { kNone, kFile, kDirectory, kOther, kLink };

// Advisory locks, held by the open file until it is closed: shared ones
// exclude only exclusive ones. kNone takes none (for a glance that may be a
// moment old, while the run holds that file or another).
enum class LockKind { kNone, kShared, kExclusive };

// Which file an open file is, however it was reached (another name, a
// link): equal for two opens of one file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// An open file. Every call returns a DOS error number, 0 on success.
class File {
 public:
  virtual ~File() = default;
  virtual int Size(int64_t* size) = 0;
  // Reads up to n bytes at offset; *done tells how many (fewer only at the
  // end of the file). A failed read is 100.
  virtual int Read(int64_t offset, void* buffer, size_t n, size_t* done) = 0;
  // Writes all n bytes at offset; a failed or short write is 101.
  virtual int Write(int64_t offset, const void* data, size_t n) = 0;
  virtual int Close() = 0;
  // Makes the bytes written so far durable (fdatasync); a failure is 101.
  virtual int Sync() { return 0; }
  // Locks the whole file against other runs and threads alike, waiting a
  // bounded time for one held elsewhere: 5 when the wait runs out. The
  // length measured after it is measured anew.
  virtual int Lock(LockKind /*kind*/) { return 0; }
  // Whether the name it was opened by still names this very file. A pack
  // puts new files in the old ones' places; a run that waited for the
  // lock of an old one must open the name again.
  virtual bool StillNamed() { return true; }
  // Waits a bounded time until no one has this file open for writing. Once
  // its name is gone (removed or replaced), nothing more can then reach it:
  // what it holds is final. 0 whether or not the wait came to that end.
  virtual int AwaitNoWriters() { return 0; }
  // Locks `length` bytes from `start` alone, for a lock that stands for
  // something other than those bytes (the board lock): a range no lock of
  // the whole file is ever taken on alongside. kNone lets it go; a held
  // lock changes kind in one step. Waits as Lock does, or with `wait`
  // false tries once: 5 when it is held elsewhere.
  virtual int LockRange(LockKind /*kind*/, int64_t /*start*/, int64_t /*length*/, bool /*wait*/) {
    return 0;
  }
  // Sets the file's length, dropping what lies past it; 101 when it fails.
  virtual int Truncate(int64_t /*length*/) { return 101; }
  // Which file this is; nullopt where that cannot be told.
  virtual std::optional<FileIdentity> Identity() { return std::nullopt; }
  // Gives this file the permissions and, where allowed, the owner of
  // `original`, so a file put in another's place serves its readers and
  // writers as that one did.
  virtual void TakeModeAndOwnerOf(File& /*original*/) {}
  // Gives this file the modification time of `original`, as a file moved
  // by a copy keeps its date.
  virtual void TakeTimesOf(File& /*original*/) {}
  // The host descriptor, so a child program can be handed this very file
  // rather than a name that might since name another; -1 when there is none.
  virtual int Descriptor() { return -1; }
};

// What the system said about a failed operation, for the line on standard
// error: the Linux path and the system's reason, or the drive to map.
struct DiskFailure {
  std::string dos_path;     // as the program formed it
  std::string native_path;  // translated (and resolved as far as it went)
  std::string reason;       // the system's words, e.g. "No such file or directory"
  char unmapped_drive = 0;  // the letter of a drive without its variable
};

// A regular file of a directory listing, by its name on disk.
struct DirectoryEntry {
  std::string name;
  FoundFile found;
};

// An entry of a directory as a listing meets it, links followed, whatever
// it turns out to be: what ListDirectory leaves out is told too.
struct ListedEntry {
  enum class Kind {
    kFile,        // a regular file
    kDirectory,   // a directory
    kOther,       // a device, a pipe, a socket
    kUnreadable,  // its look-up failed: a dangling link, an I/O error
  };
  std::string name;
  Kind kind = Kind::kFile;
  int error = 0;       // kUnreadable: the DOS error of the look-up
  std::string reason;  // kUnreadable: the system's words
};

// Finds files of one directory, one after another: Find(name) gives what
// FindFile gives for the search's prefix followed by the name, which holds
// no separator.
class DirectorySearch {
 public:
  virtual ~DirectorySearch() = default;
  virtual std::optional<FoundFile> Find(const std::string& name) = 0;
};

// File services on DOS paths: every path is translated and resolved by the
// implementation, so callers pass names exactly as the program forms them.
class DiskInterface {
 public:
  virtual ~DiskInterface() = default;
  // The directory search: a regular file (links followed) or nothing.
  virtual std::optional<FoundFile> FindFile(const std::string& path) = 0;
  // For a caller that looks up many names under one prefix (an area's
  // directory): each lookup as FindFile on prefix + name, joined as
  // JoinDosPath does.
  virtual std::unique_ptr<DirectorySearch> SearchDirectory(const std::string& prefix);
  virtual int Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  // Removes a file; a missing one is no error.
  virtual int Remove(const std::string& path) = 0;
  // The Linux path of an existing regular file, absolute, for a child
  // program to read; nullopt when there is none.
  virtual std::optional<std::string> NativePath(const std::string& path) = 0;
  // The regular files (links followed) directly in a directory, in no set
  // order; subdirectories and other kinds are left out. 3 when the
  // directory is not there.
  virtual int ListDirectory(const std::string& dir_path, std::vector<DirectoryEntry>* entries) = 0;
  // Every entry of a directory but "." and "..", in no set order, each with
  // what it is, for a caller that must not pass over one it cannot read.
  // 3 when the directory is not there.
  virtual int ListEntries(const std::string& dir_path, std::vector<ListedEntry>* entries) {
    std::vector<DirectoryEntry> files;
    int error = ListDirectory(dir_path, &files);
    entries->clear();
    for (DirectoryEntry& file : files) {
      ListedEntry entry;
      entry.name = std::move(file.name);
      entries->push_back(std::move(entry));
    }
    return error;
  }
  // The names of the same files, for a caller that needs no sizes (the
  // real disk can mostly tell them from the directory alone).
  virtual int ListFileNames(const std::string& dir_path,
                            const std::function<void(std::string_view)>& visit) {
    std::vector<DirectoryEntry> entries;
    int error = ListDirectory(dir_path, &entries);
    for (const DirectoryEntry& entry : entries) visit(entry.name);
    return error;
  }
  // Makes durable the entries of the directory holding `path`: a file
  // created, removed or renamed there (fsync of the directory).
  virtual int SyncDirectory(const std::string& /*path*/) { return 0; }
  // Gives the file at `from` the name `to` in one step, replacing any file
  // there; in one directory, or across directories of one file system (17
  // across file systems, nothing moved).
  virtual int Rename(const std::string& /*from*/, const std::string& /*to*/) { return 5; }
  // Rename for a caller that has seen no file of `to`'s name there in any
  // case: both names are tried as written first, and no name differing only
  // in case is looked for. Otherwise as Rename.
  virtual int RenameToFreeName(const std::string& from, const std::string& to) {
    return Rename(from, to);
  }
  // What is in the place of `path` (a trailing separator is no part of
  // it), found regardless of case; kNone where its directory is missing too.
  virtual EntryKind KindOf(const std::string& path) {
    return FindFile(path) ? EntryKind::kFile : EntryKind::kNone;
  }
  // KindOf of the place itself: a symbolic link there is kLink, never
  // followed.
  virtual EntryKind KindOfItself(const std::string& path) { return KindOf(path); }
  // Makes the directory `path` and each missing one above it, each with the
  // permissions and, where allowed, the owner of the directory it is made
  // in, and makes every new entry durable. `*made` tells whether any was
  // made: a directory there already (a link to one included) is 0 and
  // none; anything else in its place is 5.
  virtual int MakeDirectory(const std::string& /*path*/, bool* made) {
    *made = false;
    return 5;
  }

  // For people, never for the board: the Linux path any DOS path maps to,
  // absolute, its case resolved as far as it exists; nullopt for an
  // unmapped drive or a disk that has no Linux paths.
  virtual std::optional<std::string> MappedPath(const std::string& /*path*/) {
    return std::nullopt;
  }
  // The last failure this disk saw, if it can tell; kept until the next
  // open or removal.
  virtual std::optional<DiskFailure> LastFailure() { return std::nullopt; }
};

}  // namespace qfx

#endif
