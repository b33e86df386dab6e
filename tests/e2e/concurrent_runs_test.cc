// Real qfx processes at the same time on one board, as the BBS, cron and
// the sysop run them: whatever the interleaving, no record is lost,
// reverted, duplicated or given another file's text, and no upload line is
// lost. Bounded: a few repetitions each, well within a few seconds.
//
// QFX_STRESS_BINARY names another qfx to put under the same load (to see
// that these runs catch an unlocked build).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/file_entry.h"
#include "support/archive_builder.h"
#include "support/board_builder.h"
#include "support/entry_values.h"
#include "support/run_helpers.h"

extern char** environ;

namespace qfx {
namespace {

namespace fs = std::filesystem;

const char* Binary() {
  const char* other = std::getenv("QFX_STRESS_BINARY");
  return other != nullptr && *other != '\0' ? other : QFX_BINARY;
}

constexpr int kRepetitions = 4;

pid_t Start(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {Binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the commands at the same time; all must end with 0.
void RunTogether(const std::string& dir, const std::vector<std::vector<std::string>>& commands) {
  std::vector<pid_t> pids;
  for (const auto& args : commands) pids.push_back(Start(dir, args));
  for (size_t i = 0; i < pids.size(); ++i) EXPECT_EQ(Wait(pids[i]), 0) << commands[i][0];
}

// The records of a directory file, which must hold no part of one.
std::vector<FileEntry> WholeRecords(const std::string& path) {
  std::string bytes = board::ReadFile(path);
  EXPECT_EQ(bytes.size() % FileEntry::kSize, 0u) << path << " holds a part record";
  std::vector<FileEntry> entries;
  for (size_t at = 0; at + FileEntry::kSize <= bytes.size(); at += FileEntry::kSize)
    entries.push_back(DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
  return entries;
}

std::string Name(char area, int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%05d", area, i);
  return name;
}

std::string ListLine(const std::string& file, const std::string& description) {
  std::string line = file;
  line.resize(14, ' ');
  return line + description + "\r\n";
}

struct AreaSpec {
  std::string name;  // also the folder under FILES
  std::vector<FileEntry> records;
};

// A board of the given areas, each with its folder and directory file.
void WriteBoard(const std::string& dir, const std::vector<AreaSpec>& areas) {
  fs::create_directories(dir + "/DATA");
  fs::create_directories(dir + "/DIRS");
  board::WriteFile(dir + "/QF.DAT", board::HostSettingsBytes("DATA\\", "DIRS\\", 10));
  std::vector<AreaRecord> catalogue;
  for (const AreaSpec& area : areas) {
    catalogue.push_back({area.name, area.name + " files", "FILES\\" + area.name + "\\"});
    fs::create_directories(dir + "/FILES/" + area.name);
    board::WriteFile(dir + "/DIRS/" + area.name + ".DIR", board::DirectoryBytes(area.records));
  }
  board::WriteFile(dir + "/DATA/FBASES.DAT", board::CatalogueBytes(catalogue));
  board::WriteFile(dir + "/DATA/VERBOSE.DAT", "OLD\r");
}

// `count` ZIP uploads of the area, each with a text of its own, listed.
void WriteZipUploads(const std::string& dir, const std::string& area, char letter, int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    std::string file = Name(letter, i) + ".ZIP";
    board::WriteFile(dir + "/FILES/" + area + "/" + file,
                     archive::ZipWithDiz("Text of " + file + "\r\nsecond line\r\n"));
    list += ListLine(file, "Upload " + file);
  }
  board::WriteFile(dir + "/FILES/" + area + "/FILES.BBS", list);
}

// `count` plain uploads listed with `description`.
std::string WritePlainUploads(const std::string& dir, const std::string& area, char letter,
                              int count, const std::string& description) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    std::string file = Name(letter, i) + ".TXT";
    board::WriteFile(dir + "/FILES/" + area + "/" + file,
                     std::string(static_cast<size_t>(i % 50), 'x'));
    list += ListLine(file, description);
  }
  board::WriteFile(dir + "/FILES/" + area + "/FILES.BBS", list);
  return list;
}

std::vector<FileEntry> OldRecords(char letter, int count) {
  std::vector<FileEntry> records;
  for (int i = 0; i < count; ++i)
    records.push_back(board::MakeEntry(Name(letter, i) + ".TXT", 1, "old"));
  return records;
}

TEST(ConcurrentRunsTest, TwoAddsOnTwoAreasKeepEachTextWithItsFile) {
  constexpr int kCount = 120;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    testkit::TempDir dir;
    WriteBoard(dir.path(), {{"AREAA", {}}, {"AREAB", {}}});
    WriteZipUploads(dir.path(), "AREAA", 'A', kCount);
    WriteZipUploads(dir.path(), "AREAB", 'B', kCount);
    RunTogether(dir.path(), {{"add", "AREAA", "/q"}, {"add", "AREAB", "/q"}});
    std::string verbose = board::ReadFile(dir / "DATA/VERBOSE.DAT");
    int wrong = 0;
    for (const char* area : {"AREAA", "AREAB"}) {
      std::vector<FileEntry> records = WholeRecords(dir / ("DIRS/" + std::string(area) + ".DIR"));
      EXPECT_EQ(records.size(), static_cast<size_t>(kCount)) << area;
      for (const FileEntry& entry : records) {
        std::string want = "Text of " + entry.name + "\rsecond line\r";
        bool inside =
            entry.verbose_offset >= 0 &&
            static_cast<size_t>(entry.verbose_offset) + entry.verbose_length <= verbose.size();
        if (!inside ||
            verbose.substr(static_cast<size_t>(entry.verbose_offset), entry.verbose_length) != want)
          ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "records with another file's text, repetition " << rep;
    if (wrong != 0) break;
  }
}

TEST(ConcurrentRunsTest, TwoAddsOnOneSharedDirectoryFileLoseNothing) {
  constexpr int kCount = 1500;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    testkit::TempDir dir;
    WriteBoard(dir.path(), {{"AREAC", {}}, {"AREAD", {}}});
    // Two catalogue areas, one directory file.
    fs::remove(dir / "DIRS/AREAD.DIR");
    fs::create_symlink("AREAC.DIR", dir / "DIRS/AREAD.DIR");
    WritePlainUploads(dir.path(), "AREAC", 'C', kCount, "from C");
    WritePlainUploads(dir.path(), "AREAD", 'D', kCount, "from D");
    RunTogether(dir.path(), {{"add", "AREAC", "/q", "/d"}, {"add", "AREAD", "/q", "/d"}});
    std::map<std::string, int> seen;
    for (const FileEntry& entry : WholeRecords(dir / "DIRS/AREAC.DIR")) ++seen[entry.name];
    int lost = 0, doubled = 0;
    for (char letter : {'C', 'D'}) {
      for (int i = 0; i < kCount; ++i) {
        int n = seen[Name(letter, i) + ".TXT"];
        lost += n == 0;
        doubled += n > 1;
      }
    }
    EXPECT_EQ(lost, 0) << "records lost, repetition " << rep;
    EXPECT_EQ(doubled, 0) << "records doubled, repetition " << rep;
    if (lost + doubled != 0) break;
  }
}

// add re-uploads every file of an area while refresh (or flag) goes over
// it: one after the other in some order, never a record put back as it
// was before add wrote it.
void ReuploadAgainst(const std::vector<std::string>& other, bool flag) {
  constexpr int kCount = 1500;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    testkit::TempDir dir;
    WriteBoard(dir.path(), {{"AREAE", OldRecords('E', kCount)}});
    WritePlainUploads(dir.path(), "AREAE", 'E', kCount, "new");
    RunTogether(dir.path(), {{"add", "AREAE", "/q", "/d"}, other});
    std::vector<FileEntry> records = WholeRecords(dir / "DIRS/AREAE.DIR");
    EXPECT_EQ(records.size(), static_cast<size_t>(kCount));
    int reverted = 0, protected_count = 0;
    for (const FileEntry& entry : records) {
      reverted += entry.description != "new";
      protected_count += entry.flags.Has(Flag::kProtected);
    }
    EXPECT_EQ(reverted, 0) << "records reverted, repetition " << rep;
    // flag ran wholly before add (none keep its flag) or wholly after (all do).
    if (flag) {
      EXPECT_TRUE(protected_count == 0 || protected_count == kCount) << protected_count;
    }
    if (reverted != 0) break;
  }
}

TEST(ConcurrentRunsTest, AddAgainstRefreshRevertsNothing) {
  ReuploadAgainst({"refresh", "AREAE", "/q", "/d"}, false);
}

TEST(ConcurrentRunsTest, FlagAgainstAddRevertsNothing) {
  ReuploadAgainst({"flag", "+P", "AREAE", "/q"}, true);
}

// The board appends upload lines to FILES.BBS while add imports it: each
// one is imported now or left in the list for the next run.
TEST(ConcurrentRunsTest, LinesAppendedDuringAddAreNeverLost) {
  constexpr int kCount = 1500;
  constexpr int kExtra = 400;
  for (int rep = 0; rep < kRepetitions * 2; ++rep) {
    testkit::TempDir dir;
    WriteBoard(dir.path(), {{"AREAG", {}}});
    WritePlainUploads(dir.path(), "AREAG", 'G', kCount, "listed");
    for (int i = 0; i < kExtra; ++i)
      board::WriteFile(dir / ("FILES/AREAG/" + Name('H', i) + ".TXT"), "late");
    std::string list_path = dir / "FILES/AREAG/FILES.BBS";
    std::atomic<bool> done{false};
    std::atomic<int> appended{0};
    pid_t add = Start(dir.path(), {"add", "AREAG", "/q", "/d"});
    std::thread appender([&] {
      // As the board does: open, append one line, close.
      for (int i = 0; i < kExtra && !done; ++i) {
        int fd = ::open(list_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        std::string line = ListLine(Name('H', i) + ".TXT", "came late");
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) ++appended;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    EXPECT_EQ(Wait(add), 0);
    done = true;
    appender.join();
    std::set<std::string> recorded;
    for (const FileEntry& entry : WholeRecords(dir / "DIRS/AREAG.DIR")) recorded.insert(entry.name);
    std::string left = board::FileExists(list_path) ? board::ReadFile(list_path) : "";
    int lost = 0;
    for (int i = 0; i < appended; ++i) {
      std::string file = Name('H', i) + ".TXT";
      if (!recorded.count(file) && left.find(file) == std::string::npos) ++lost;
    }
    for (int i = 0; i < kCount; ++i) lost += !recorded.count(Name('G', i) + ".TXT");
    EXPECT_EQ(lost, 0) << "upload lines lost, repetition " << rep << ", " << appended
                       << " appended";
    if (lost != 0) break;
  }
}

}  // namespace
}  // namespace qfx
