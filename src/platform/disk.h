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
  kReadWrite,  // an existing record or byte file; never created
  kRead,       // an existing file, only read (text files; board files in read-only runs)
  kCreate,     // a text file created anew, or emptied
  kAppend,     // an existing text file, written after its last byte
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
  // Puts what was written on the disk itself; a failure is 101.
  virtual int Sync() = 0;
  virtual int Close() = 0;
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

// File services on DOS paths: every path is translated and resolved by the
// implementation, so callers pass names exactly as the program forms them.
class DiskInterface {
 public:
  virtual ~DiskInterface() = default;
  // The directory search: a regular file (links followed) or nothing.
  virtual std::optional<FoundFile> FindFile(const std::string& path) = 0;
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
  // The names of the same files, for a caller that needs no sizes (the
  // real disk can mostly tell them from the directory alone).
  virtual int ListFileNames(const std::string& dir_path,
                            const std::function<void(std::string_view)>& visit) {
    std::vector<DirectoryEntry> entries;
    int error = ListDirectory(dir_path, &entries);
    for (const DirectoryEntry& entry : entries) visit(entry.name);
    return error;
  }
  // Gives an existing file a new name in the same directory, atomically
  // replacing any file that had it; `to` is taken as written, the existing
  // entry of that name in another case when there is one; the file takes
  // the permissions of the one it replaces. 5 on failure, and from a disk
  // that cannot rename.
  virtual int Rename(const std::string& /*from*/, const std::string& /*to*/) { return 5; }
  // Makes the names created, renamed and removed in a directory last
  // through a power cut; a failure is 101, a missing directory 3. A disk
  // without a power cut to fear has nothing to do.
  virtual int SyncDirectory(const std::string& /*dir_path*/) { return 0; }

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
