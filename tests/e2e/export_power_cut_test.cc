// An export replaces its files while a web server reads them. After a power
// cut at any point each file must be the old one or the whole new one, and
// after a run that ended with 0 the new one. strace records what the built
// binary asks of the kernel; the calls are then replayed against what a
// power cut may keep: a file's bytes as of its last sync, and for a name,
// its entry as of the last sync of its directory or any rename made since.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

namespace fs = std::filesystem;

// One call strace logged.
struct TracedCall {
  std::string call;      // rename for renameat and renameat2 too
  std::string fd_path;   // the descriptor's path: the first argument's, or an open's result
  std::string from, to;  // the first two quoted arguments
  std::string args;
};

// The files of one directory, replayed call by call.
class Replay {
 public:
  explicit Replay(std::string dir) : dir_(std::move(dir)) {}

  // The calls on other files change nothing.
  void Apply(const TracedCall& c) {
    if (c.call == "openat" && c.args.find("O_CREAT") != std::string::npos && InDir(c.fd_path)) {
      unsynced_.push_back(true);
      named_[c.fd_path] = static_cast<int>(unsynced_.size());
    } else if (c.call == "write" || c.call == "pwrite64" || c.call == "ftruncate" ||
               c.call == "fallocate") {
      if (int file = FileAt(c.fd_path)) unsynced_[static_cast<size_t>(file - 1)] = true;
    } else if (c.call == "fdatasync" || c.call == "fsync") {
      if (c.fd_path == dir_) {
        durable_ = named_;
        renamed_since_.clear();
      } else if (int file = FileAt(c.fd_path)) {
        unsynced_[static_cast<size_t>(file - 1)] = false;
      }
    } else if (c.call == "rename" && InDir(c.to)) {
      int file = FileAt(c.from);
      if (file == kOldFile) return;
      named_.erase(c.from);
      named_[c.to] = file;
      renamed_since_[c.to].push_back(file);
    }
  }

  // What is wrong with `name` after a power cut now: empty when every
  // entry it may have is the old file or a whole new one, and, with
  // `finished`, only the newest.
  std::string Fault(const std::string& name, bool finished) const {
    std::string path = dir_ + "/" + name;
    auto durable = durable_.find(path);
    std::vector<int> possible{durable == durable_.end() ? kOldFile : durable->second};
    auto renamed = renamed_since_.find(path);
    if (renamed != renamed_since_.end())
      possible.insert(possible.end(), renamed->second.begin(), renamed->second.end());
    for (int file : possible) {
      if (file != kOldFile && unsynced_[static_cast<size_t>(file - 1)])
        return name + " may be a new file whose bytes were not synced";
    }
    if (finished && (possible.size() != 1 || possible[0] != FileAt(path)))
      return name + " may not be the new file: its directory was not synced after the rename";
    return "";
  }

 private:
  // What a name held before the run (or a file of no concern).
  static constexpr int kOldFile = 0;

  bool InDir(const std::string& path) const { return fs::path(path).parent_path() == dir_; }
  int FileAt(const std::string& path) const {
    auto found = named_.find(path);
    return found == named_.end() ? kOldFile : found->second;
  }

  std::string dir_;
  std::vector<bool> unsynced_;                             // of file n at n - 1
  std::map<std::string, int> named_;                       // path -> file, as the run sees it
  std::map<std::string, int> durable_;                     // as of the directory's last sync
  std::map<std::string, std::vector<int>> renamed_since_;  // renames since then
};

// The calls strace -y logged that succeeded.
std::vector<TracedCall> ReadTrace(const std::string& log) {
  // name(args) = result, with -y's <path> after each descriptor.
  static const std::regex line(R"(^(\w+)\((.*)\)\s+= (\d+)(?:<([^>]*)>)?)");
  static const std::regex fd_arg(R"(^(?:AT_FDCWD|\d+)<([^>]*)>)");
  static const std::regex quoted(R"re("([^"]*)")re");
  std::vector<TracedCall> calls;
  std::istringstream in(board::ReadFile(log));
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    TracedCall call;
    call.call = m[1];
    std::string args = m[2];
    std::smatch f;
    if (std::regex_search(args, f, fd_arg)) call.fd_path = f[1];
    if (call.call == "openat") call.fd_path = m[4];  // the new descriptor's
    std::vector<std::string> strings;
    for (auto it = std::sregex_iterator(args.begin(), args.end(), quoted);
         it != std::sregex_iterator(); ++it) {
      strings.push_back((*it)[1]);
    }
    if (call.call == "renameat" || call.call == "renameat2") call.call = "rename";
    if (!strings.empty()) call.from = strings[0];
    if (strings.size() > 1) call.to = strings[1];
    call.args = args;
    calls.push_back(call);
  }
  return calls;
}

TEST(ExportPowerCutTest, EachFileIsTheOldOrTheWholeNewAfterACutAnywhere) {
  struct Case {
    const char* what;
    std::string format;
    std::string files;  // where the files go, under the board's out/
  };
  const Case cases[] = {
      {"a site", "--format=html", "site"},
      {"a document", "--format=json", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    board::WriteSampleBoard(dir.path());
    std::string out = testkit::RealPath(dir.path()) + "/out";
    std::string files = c.files.empty() ? out : out + "/" + c.files;
    fs::create_directories(out);
    std::vector<std::string> args{"export", c.format,
                                  "--output=" + (c.files.empty() ? out + "/files.json" : files)};
    // The old files, then new ones in their place.
    ASSERT_EQ(testkit::RunBinary(args, dir.path()).status, 0);
    ASSERT_EQ(testkit::RunBinary({"flag", "+F", "GAMES", "UTILS", "/q"}, dir.path()).status, 0);
    std::string log = dir / "strace.log";
    const char* kCalls =
        "trace=openat,write,pwrite64,ftruncate,fallocate,fdatasync,fsync,rename,renameat,"
        "renameat2";
    std::vector<std::string> traced_args{"-y", "-s", "0", "-o", log, "-e", kCalls, QFX_BINARY};
    traced_args.insert(traced_args.end(), args.begin(), args.end());
    testkit::BinaryResult traced = testkit::RunProgram("/usr/bin/strace", traced_args, dir.path(),
                                                       {"ASAN_OPTIONS=detect_leaks=0"});
    if (!board::FileExists(log) || board::ReadFile(log).find("rename") == std::string::npos) {
      GTEST_SKIP() << "strace cannot trace here (status " << traced.status << "): " << traced.err;
    }
    ASSERT_EQ(traced.status, 0) << traced.err;

    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(files)) {
      std::string name = item.path().filename().string();
      ASSERT_NE(name[0], '.') << "a temporary file was left: " << name;
      names.insert(name);
    }
    ASSERT_FALSE(names.empty());

    Replay replay(files);
    std::vector<TracedCall> calls = ReadTrace(log);
    for (size_t cut = 0; cut <= calls.size(); ++cut) {
      if (cut > 0) replay.Apply(calls[cut - 1]);
      for (const std::string& name : names) {
        std::string fault = replay.Fault(name, cut == calls.size());
        ASSERT_EQ(fault, "") << "power lost after call " << cut << " of " << calls.size();
      }
    }
  }
}

}  // namespace
}  // namespace qfx
