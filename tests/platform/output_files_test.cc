#include "platform/output_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/string_sink.h"

namespace qfx {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file holds exactly what was written, in writes of any size, and
// keeps no blocks taken ahead of them past its end.
TEST(ReplacementFileTest, HoldsTheWritesAndNoMore) {
  struct Case {
    const char* name;
    std::vector<size_t> writes;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"a few bytes", {5}},
      {"one large write", {3 << 20}},
      {"many writes", std::vector<size_t>(300, 33000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string path = dir / "page.html";
    StringSink errors;
    Diagnostics diagnostics(errors);
    std::string expected;
    {
      ReplacementFile file(path, diagnostics);
      for (size_t n : c.writes) {
        std::string bytes(n, '\0');
        for (size_t i = 0; i < n; ++i)
          bytes[i] = static_cast<char>('a' + (expected.size() + i) % 23);
        file.Write(bytes);
        expected += bytes;
      }
      file.Commit();
    }
    EXPECT_EQ(ReadWhole(path), expected);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_LE(static_cast<int64_t>(st.st_blocks) * 512,
              static_cast<int64_t>(expected.size()) + 64 * 1024);
    // Only the file itself is left in the directory.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++entries;
    }
    EXPECT_EQ(entries, 1);
  }
}

// Dropped before Commit, the new bytes go with the temporary file and the
// old file stands.
TEST(ReplacementFileTest, DroppedLeavesTheOldFile) {
  ScratchDir dir;
  std::string path = dir / "page.html";
  { std::ofstream(path, std::ios::binary) << "old"; }
  StringSink errors;
  Diagnostics diagnostics(errors);
  {
    ReplacementFile file(path, diagnostics);
    file.Write(std::string(2 << 20, 'n'));
  }
  EXPECT_EQ(ReadWhole(path), "old");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace qfx
