/*
 * Runs external programs to completion, and keeps scratch directories that last as long as their
 * C++ object. The two parts share no state. A directory that could not be made leaves path_ empty,
 * and its destructor then does nothing.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace qfx {

int RunProgram(const std::vector<std::string>& argv, const std::string& working_dir) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow argv's strings, which outlive the spawn.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());

  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;

  int status = 0;
  // A signal may interrupt the wait; trying again still collects the child.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Exit status 3 gives 3; death by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

int OpenUpDirectory(const char* path, const struct stat*, int type, struct FTW*) {
  // Deleting an entry needs write and search permission on its directory.
  if (type == FTW_D || type == FTW_DNR) ::chmod(path, 0700);
  return 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  // Zero keeps the walk going past an entry that could not be removed.
  return 0;
}

}  // namespace

PrivateTempDir::PrivateTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
  pattern += "/qfx-XXXXXX";
  // mkdtemp fills in the X's in place, so pattern now holds the real name.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

PrivateTempDir::~PrivateTempDir() {
  if (path_.empty()) return;
  // A child may leave directories it made without write permission.
  ::nftw(path_.c_str(), OpenUpDirectory, 16, FTW_PHYS);
  // Depth first, links not followed: only what lies inside is removed.
  ::nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace qfx
