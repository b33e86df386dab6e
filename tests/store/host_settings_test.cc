/*
 * Checks how LoadHostSettings turns the QF.DAT of the current directory into settings, and how
 * PointsFor divides a size by a rate. The fixture's loaders change into a scratch directory, run
 * the load there and turn a thrown RunError into its code, so a test plants a file first and then
 * compares a code or the decoded fields. The load runs on RealDisk, except where the log of a
 * FaultyDisk wrapped around it is inspected.
 */
#include "store/host_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "support/board_builder.h"
#include "support/faulty_disk.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

class HostSettingsTest : public ::testing::Test {
 protected:
  // The code the load ends the run with, 0 if none.
  int Load(HostSettings* settings = nullptr, std::string* place = nullptr) {
    return LoadIn(dir_, settings, place);
  }
  int LoadIn(const ScratchDir& dir, HostSettings* settings = nullptr,
             std::string* place = nullptr) {
    // LoadHostSettings takes no path, so the scratch directory has to be the current one while it
    // runs.
    ScopedChdir here(dir.path());
    try {
      HostSettings loaded = LoadHostSettings(disk_);
      // Reached only when nothing was thrown: after a failed load the caller's settings keep their
      // old values.
      if (settings) *settings = loaded;
    } catch (const RunError& error) {
      if (place) *place = error.place();
      return error.code();
    }
    return 0;
  }

  ScratchDir dir_;
  RealDisk disk_;
};

TEST_F(HostSettingsTest, ReadsTheThreeFields) {
  // The non-zero filler keeps a field read from a wrong offset from coming out empty or zero by
  // chance.
  std::string bytes(HostSettings::kRecordSize, '\x5a');
  bytes[4224] = 6;
  // The literal holds six characters, as the length byte before it says; six for six keeps the
  // later offsets in place.
  bytes.replace(4225, 6, "DATA\\\\");
  bytes[4377] = 0;
  bytes[5161] = '\x07';
  board::WriteFile(dir_ / "QF.DAT", bytes);
  HostSettings settings;
  ASSERT_EQ(Load(&settings), 0);
  EXPECT_EQ(settings.data_path, "DATA\\\\");
  EXPECT_EQ(settings.dir_path, "");
  EXPECT_EQ(settings.kb_per_point, 7);
}

TEST_F(HostSettingsTest, PrefixesAreReadAsStored) {
  // The prefixes have no room of their own: a long one is read whole,
  // even across the bytes of the next field.
  std::string bytes = board::HostSettingsBytes("", "D:\\DIRS\\", 1);
  bytes[4224] = static_cast<char>(200);
  for (int i = 0; i < 200; ++i) {
    // The 200 characters run from 4225 to 4424, across dir_path's length byte at 4377 and its 8
    // characters up to 4385. Those nine bytes are left alone so that both fields can be checked.
    if (4225 + i < 4377 || 4225 + i > 4377 + 8) bytes[4225 + i] = 'p';
  }
  board::WriteFile(dir_ / "QF.DAT", bytes);
  HostSettings settings;
  ASSERT_EQ(Load(&settings), 0);
  ASSERT_EQ(settings.data_path.size(), 200u);
  EXPECT_EQ(settings.data_path[4377 - 4225], 8);  // dir_path's length byte
  EXPECT_EQ(settings.dir_path, "D:\\DIRS\\");
}

TEST_F(HostSettingsTest, Failures) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDir&)> make;
    int code;
  } cases[] = {
      {"missing", [](const ScratchDir&) {}, 2},
      {"one byte short",
       [](const ScratchDir& dir) { board::WriteFile(dir / "QF.DAT", std::string(6143, '\0')); },
       100},
      {"empty", [](const ScratchDir& dir) { board::WriteFile(dir / "QF.DAT", ""); }, 100},
      {"exact",
       [](const ScratchDir& dir) { board::WriteFile(dir / "QF.DAT", std::string(6144, '\0')); }, 0},
      {"longer",
       [](const ScratchDir& dir) { board::WriteFile(dir / "QF.DAT", std::string(7000, '\0')); }, 0},
      {"read-only",
       [](const ScratchDir& dir) {
         board::WriteFile(dir / "QF.DAT", std::string(6144, '\0'));
         ::chmod((dir / "QF.DAT").c_str(), 0444);
       },
       5},
      {"no write bit at all",
       [](const ScratchDir& dir) {
         board::WriteFile(dir / "QF.DAT", std::string(6144, '\0'));
         ::chmod((dir / "QF.DAT").c_str(), 0555);
       },
       5},
      {"a directory", [](const ScratchDir& dir) { dir.MakeDir("QF.DAT"); }, 5},
      {"other case",
       [](const ScratchDir& dir) { board::WriteFile(dir / "qf.dat", std::string(6144, '\0')); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own directory, so no file or mode is carried over to the next.
    ScratchDir fresh;
    c.make(fresh);
    std::string place;
    EXPECT_EQ(LoadIn(fresh, nullptr, &place), c.code);
    if (c.code == 100) {
      EXPECT_EQ(place, "read QF.DAT");
    } else if (c.code != 0) {
      EXPECT_EQ(place, "open QF.DAT");
    }
  }
}

TEST_F(HostSettingsTest, OpensOnceReadsOnceAndCloses) {
  board::WriteFile(dir_ / "QF.DAT", board::HostSettingsBytes("", "", 1));
  FaultyDisk disk(disk_);
  ScopedChdir here(dir_.path());
  LoadHostSettings(disk);
  // Asserted, because the log entries are indexed right after.
  ASSERT_EQ(disk.count(), 3) << disk.LogText();
  EXPECT_EQ(Describe(disk.log()[0]), "open QF.DAT");
  EXPECT_EQ(Describe(disk.log()[1]), "read QF.DAT");
  EXPECT_EQ(Describe(disk.log()[2]), "close QF.DAT");
}

TEST(PointsForTest, WholeKilobytesPerRate) {
  // Both divisions round down: 5119 bytes are 4 whole kilobytes, which at rate 2 give 2 points.
  struct Case {
    int32_t size;
    uint8_t rate;
    int32_t points;
  } cases[] = {
      {0, 1, 0},
      {1023, 1, 0},
      {1024, 1, 1},
      {2047, 1, 1},
      {4096, 2, 2},
      {5119, 2, 2},
      {10240, 3, 3},
      {1024, 0, 1},  // a rate of 0 counts as 1
      {2109342, 0, 2059},
      {2109342, 2, 1029},
      {2147483647, 1, 2097151},
      {2147483647, 255, 8224},
  };
  for (const auto& c : cases) {
    // Without the cast the rate would print as a character.
    EXPECT_EQ(PointsFor(c.size, c.rate), c.points) << c.size << "/" << int(c.rate);
  }
}

}  // namespace
}  // namespace qfx
