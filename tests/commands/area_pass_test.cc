#include "commands/area_pass.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/real_disk.h"
#include "support/board_builder.h"
#include "support/faulty_disk.h"
#include "support/fixed_clock.h"
#include "support/scratch_dir.h"
#include "support/string_sink.h"

namespace qfx {
namespace {

// A writing pass rewrites three records. Where nothing of the run can be
// seen between two of them, the records of a walk go out in one transfer;
// otherwise each is written as it comes, so a failure stops the run before
// anything is shown or written for the next record.
struct WriteCase {
  const char* label;
  bool quiet;                          // /q
  std::optional<UploadPolicy> policy;  // none: a pass without one (flag)
  bool walking;                        // written as ForEach visits them
  std::vector<int64_t> offsets;        // where the writes to the file began
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.label; }

UploadPolicy Policy(bool announce, bool take_file_id) {
  UploadPolicy policy;
  policy.announce = announce;
  policy.take_file_id = take_file_id;
  return policy;
}

const std::vector<int64_t> kTogether{0};
const std::vector<int64_t> kOneByOne{0, 150, 300};

const WriteCase kWriteCases[] = {
    {"QuietWalk", true, std::nullopt, true, kTogether},
    {"QuietWalkWithNothingTaken", true, Policy(false, false), true, kTogether},
    {"ShownWalk", false, std::nullopt, true, kOneByOne},
    {"ShownWalkWithNothingTaken", false, Policy(false, false), true, kOneByOne},
    {"QuietWalkAnnouncing", true, Policy(true, false), true, kOneByOne},
    {"QuietWalkTakingDescriptions", true, Policy(false, true), true, kOneByOne},
    {"QuietWritesOutsideAWalk", true, Policy(false, false), false, kOneByOne},
};

class AreaPassWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(AreaPassWriteTest, RecordsGoOutTogetherOnlyWhereNothingIsSeenBetween) {
  const WriteCase& c = GetParam();
  ScratchDir dir;
  std::string data = dir.MakeDir("DATA") + "/";
  board::WriteFile(data + "VERBOSE.DAT", "");
  board::WriteFile(data + "AREA.DIR", board::DirectoryBytes({board::MakeEntry("A.ZIP", 1),
                                                             board::MakeEntry("B.ZIP", 2),
                                                             board::MakeEntry("C.ZIP", 3)}));
  HostSettings settings;
  settings.data_path = data;
  settings.dir_path = data;
  RunOptions options;
  options.quiet = c.quiet;

  RealDisk real([](char) { return std::optional<std::string>(); });
  FaultyDisk disk(real);  // no fault planned: it notes where writes land
  StringSink out;
  Console console(out);
  StringSink errors;
  Diagnostics diagnostics(errors);
  FixedClock clock(CivilDate{3, 22, 1994});
  Session session(Platform{disk, console, clock, diagnostics}, settings, {"flag"}, options);
  {
    std::optional<AreaPass> pass;
    if (c.policy) {
      pass.emplace(session, data + "AREA.DIR", *c.policy);
    } else {
      pass.emplace(session, data + "AREA.DIR", PassKind::kWriting);
    }
    auto rewrite = [&](FileEntry& entry, int32_t n) {
      entry.downloads = 7;
      pass->Write(n, entry);
    };
    if (c.walking) {
      EXPECT_EQ(pass->ForEach(rewrite), 3);
    } else {
      FileEntry entry;
      for (int32_t n = 0; n < 3; ++n) {
        pass->file().ReadEntry(n, &entry);
        rewrite(entry, n);
      }
    }
    pass->Finish();
  }
  EXPECT_EQ(disk.WriteOffsetsIn("AREA.DIR"), c.offsets);
  std::string bytes = board::ReadFile(data + "AREA.DIR");
  ASSERT_EQ(bytes.size(), 3 * FileEntry::kSize);
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(ViewFileEntry(reinterpret_cast<const uint8_t*>(bytes.data()) + n * FileEntry::kSize)
                  .downloads,
              7)
        << "record " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, AreaPassWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qfx
