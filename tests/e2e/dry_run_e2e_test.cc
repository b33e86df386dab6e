// A dry run changes nothing, prints what the real run prints, and its
// summary on standard error tells what the real run then changes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "store/file_entry.h"
#include "support/board_builder.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::BinaryResult;
using testkit::RealPath;
using testkit::RunBinary;
using testkit::TempDir;

// Runs commands on sample boards first dry and then for real, and holds the dry run's summary
// against the differences the real run leaves on disk. StatesOf captures the files, RealChanges
// turns the states before and after into the summary's wording, and SummaryChanges parses that
// wording out of standard error. Both give maps keyed by host path, so they compare directly. The
// real run has to come last, because it changes the board that the dry runs share with it.
struct FileState {
  std::string bytes;
  // Compared together with the bytes, so a dry run that rewrites a file with the same content is
  // still caught.
  int64_t mtime_ns = 0;
  bool operator==(const FileState&) const = default;
};

// Every file below `dir`, by its absolute path.
void Take(const std::string& dir, std::map<std::string, FileState>* files) {
  DIR* stream = ::opendir(dir.c_str());
  // ASSERT macros leave the function with a plain return, which is why it is void and hands its
  // result out through the pointer.
  ASSERT_NE(stream, nullptr) << dir;
  while (struct dirent* item = ::readdir(stream)) {
    std::string name = item->d_name;
    // Following these two entries would make the recursion below endless.
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    // lstat describes a link itself, so a link to a directory is not descended into.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    if (S_ISDIR(st.st_mode)) {
      Take(path, files);
    } else {
      (*files)[path] = {board::ReadFile(path),
                        int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
    }
  }
  ::closedir(stream);
}

std::map<std::string, FileState> StatesOf(const std::string& dir) {
  std::map<std::string, FileState> files;
  Take(dir, &files);
  return files;
}

// Gives "1 byte" for 1, and "0 bytes" or "2 bytes" for other counts.
std::string Plural(size_t n, const std::string& one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// What the summary must say of each file the real run changed, told from
// the files before and after it: host path -> words.
std::map<std::string, std::string> RealChanges(const std::map<std::string, FileState>& before,
                                               const std::map<std::string, FileState>& after) {
  std::map<std::string, std::string> changes;
  for (const auto& [path, state] : before) {
    auto now = after.find(path);
    if (now == after.end()) {
      changes[path] = "deleted";
      continue;
    }
    const std::string& old_bytes = state.bytes;
    const std::string& new_bytes = now->second.bytes;
    // Content alone decides here: a file that got a new modification time but the same bytes is
    // not expected in the summary.
    if (old_bytes == new_bytes) continue;
    // Shorter than before: put in its place anew (a list that keeps only
    // the lines not imported).
    if (new_bytes.size() < old_bytes.size()) {
      changes[path] = "written anew, " + Plural(new_bytes.size(), "byte") + " (" +
                      Plural(old_bytes.size(), "byte") + " before)";
      continue;
    }
    bool is_dir_file = path.size() > 4 && path.substr(path.size() - 4) == ".DIR";
    // Files that shrank were handled above, so this is the old size, and the bytes beyond it are
    // the addition.
    size_t common = std::min(old_bytes.size(), new_bytes.size());
    std::vector<std::string> parts;
    if (is_dir_file) {
      const size_t record = FileEntry::kSize;
      // A set, because a record counts once however many of its bytes differ. Offsets 0 and record
      // - 1 both divide to 0, while offset record gives 1.
      std::set<size_t> rewritten;
      for (size_t i = 0; i < common; ++i)
        if (old_bytes[i] != new_bytes[i]) rewritten.insert(i / record);
      if (new_bytes.size() > old_bytes.size())
        parts.push_back(Plural((new_bytes.size() - old_bytes.size()) / record, "record") +
                        " added");
      if (!rewritten.empty()) parts.push_back(Plural(rewritten.size(), "record") + " rewritten");
    } else {
      size_t rewritten = 0;
      for (size_t i = 0; i < common; ++i) rewritten += old_bytes[i] != new_bytes[i];
      if (new_bytes.size() > old_bytes.size())
        parts.push_back(Plural(new_bytes.size() - old_bytes.size(), "byte") + " appended");
      if (rewritten > 0) parts.push_back(Plural(rewritten, "byte") + " rewritten");
    }
    std::string words;
    // Additions come first, as in "2 bytes appended, 1 byte rewritten". The words are compared as
    // whole strings, so the order has to match the summary's.
    for (const std::string& part : parts) words += (words.empty() ? "" : ", ") + part;
    changes[path] = words;
  }
  for (const auto& [path, state] : after) {
    if (!before.count(path)) changes[path] = "created, " + Plural(state.bytes.size(), "byte");
  }
  return changes;
}

// The summary's lines "qfx:   PATH (HOST): WORDS" as host path -> words.
std::map<std::string, std::string> SummaryChanges(const std::string& err) {
  std::map<std::string, std::string> changes;
  size_t start = 0;
  for (size_t end = err.find('\n'); end != std::string::npos;
       start = end + 1, end = err.find('\n', start)) {
    std::string line = err.substr(start, end - start);
    // Three spaces after the colon mark a line about a file; the heading and the warnings have one
    // space.
    if (line.rfind("qfx:   ", 0) != 0) continue;
    // The first bracket opens the host path. A later one, as in "written anew, 5 bytes (9 bytes
    // before)", belongs to the words.
    size_t open = line.find(" (");
    size_t close = line.find("): ", open);
    if (open == std::string::npos || close == std::string::npos) {
      ADD_FAILURE() << "summary line without a host path: " << line;
      continue;
    }
    // From "qfx:   DATA\A.DAT (/b/DATA/A.DAT): 2 bytes appended" this stores "2 bytes appended"
    // under "/b/DATA/A.DAT"; the 2 and the 3 step over the separators " (" and "): ".
    changes[line.substr(open + 2, close - open - 2)] = line.substr(close + 3);
  }
  return changes;
}

struct DryCase {
  const char* label;
  std::vector<std::string> args;
  bool uploads;  // the sample uploads waiting in GAMES
};

TEST(DryRunBinaryTest, ChangesNothingPrintsTheSameAndForetellsTheRealRun) {
  const DryCase cases[] = {
      {"add from QFX-ADD.CFG, announced", {"add"}, true},
      {"add named areas", {"add", "GAMES", "UTILS", "/#9", "/nDry_Runner"}, true},
      {"refresh, announced", {"refresh", "GAMES", "UTILS", "/a"}, true},
      {"refresh of missing files", {"refresh", "GAMES", "/d"}, false},
      {"flag", {"flag", "+F", "-V", "GAMES", "-F", "UTILS"}, false},
      {"flag +H", {"flag", "+H", "GAMES", "/q"}, false},
      {"flag that changes no byte", {"flag", "+V", "UTILS", "/q"}, false},
  };
  for (const DryCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    board::WriteSampleBoard(dir.path());
    if (c.uploads) board::WriteSampleUploads(dir.path());
    // The summary prints resolved paths, so the file states must be collected under the resolved
    // directory for the keys to match.
    const std::string board = RealPath(dir.path());
    std::vector<std::string> env = {"TZ=UTC"};

    std::map<std::string, FileState> before = StatesOf(board);
    std::vector<std::string> dry_args = {"--dry-run"};
    dry_args.insert(dry_args.end(), c.args.begin(), c.args.end());
    BinaryResult dry = RunBinary(dry_args, board, env);
    EXPECT_EQ(StatesOf(board), before) << "the dry run changed a file";

    // -n is --dry-run, and -C reaches the same board.
    std::vector<std::string> short_args = {"-n", "-C", board};
    short_args.insert(short_args.end(), c.args.begin(), c.args.end());
    // The short form starts in an unrelated directory, so it can find the board only through -C.
    TempDir elsewhere;
    BinaryResult short_form = RunBinary(short_args, elsewhere.path(), env);
    EXPECT_EQ(short_form.out, dry.out);
    EXPECT_EQ(short_form.err, dry.err);
    EXPECT_EQ(StatesOf(board), before);

    BinaryResult real = RunBinary(c.args, board, env);
    EXPECT_EQ(dry.status, real.status);
    EXPECT_EQ(dry.out, real.out);
    std::map<std::string, std::string> real_changes = RealChanges(before, StatesOf(board));
    EXPECT_FALSE(dry.err.empty());
    EXPECT_EQ(SummaryChanges(dry.err), real_changes) << dry.err;
    // A flag command that sets what is already set ends here: the summary is then one fixed line,
    // with no list of files.
    if (real_changes.empty()) {
      EXPECT_EQ(dry.err, "qfx: dry run: no board file would have changed\n");
    } else {
      // After any warnings the run gives (an upload line not imported).
      EXPECT_NE(
          dry.err.find("qfx: dry run: no board file was changed; the run would have changed:\n"),
          std::string::npos)
          << dry.err;
    }
  }
}

TEST(DryRunBinaryTest, AFailingDryRunFailsAsTheRealOneAndStillChangesNothing) {
  TempDir dir;
  board::WriteSampleBoard(dir.path());
  board::WriteSampleUploads(dir.path());
  // Set before the states are taken and before both runs, so the dry run and the real one meet the
  // same obstacle.
  ASSERT_EQ(::chmod((dir / "DATA/VERBOSE.DAT").c_str(), 0444), 0);
  std::map<std::string, FileState> before = StatesOf(dir.path());
  BinaryResult dry = RunBinary({"-n", "add", "GAMES"}, dir.path(), {"TZ=UTC"});
  EXPECT_EQ(StatesOf(dir.path()), before);
  BinaryResult real = RunBinary({"add", "GAMES"}, dir.path(), {"TZ=UTC"});
  EXPECT_EQ(real.status, 5);
  EXPECT_EQ(dry.status, real.status);
  EXPECT_EQ(dry.out, real.out);
  // The real run's message has to open the dry run's standard error; a summary may follow it, so
  // the two are not compared whole.
  EXPECT_EQ(dry.err.substr(0, real.err.size()), real.err);
}

}  // namespace
}  // namespace qfx
