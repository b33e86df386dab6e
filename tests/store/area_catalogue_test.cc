/*
 * Writes area catalogues of 384-byte records into a scratch directory and checks how FindArea
 * turns a name into a record number, a path and a decoded record. The fixture ties the steps
 * together: Write puts the bytes in place, Find runs the lookup and leaves its results in
 * area_path_ and record_, which the tests then read. A name that isn't there gives -1, while a
 * catalogue that can't be opened or read throws a RunError. FaultyDisk wraps the real disk to
 * count operations or make one fail.
 */
#include "store/area_catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "support/board_builder.h"
#include "support/faulty_disk.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

// A raw catalogue record with the name field as stored.
std::string RawArea(uint8_t length, const std::string& chars, const std::string& path = "P\\") {
  std::string bytes = board::CatalogueBytes({{"", "Title", path}});
  // The length is stored as given, even where it disagrees with the characters. At most eight
  // characters follow, so that the title's length at byte 9 stays as it was.
  bytes[0] = static_cast<char>(length);
  for (size_t i = 0; i < 8 && i < chars.size(); ++i) bytes[1 + i] = chars[i];
  return bytes;
}

std::string Area(const std::string& name, const std::string& path = "") {
  return board::CatalogueBytes({{name, name + " title", path.empty() ? name + "\\" : path}});
}

class AreaCatalogueTest : public ::testing::Test {
 protected:
  AreaCatalogueTest() {
    dir_.MakeDir("DATA");
    settings_.data_path = dir_.path() + "/DATA\\";
  }
  std::string CataloguePath() const { return dir_ / "DATA/FBASES.DAT"; }
  void Write(const std::string& bytes) const { board::WriteFile(CataloguePath(), bytes); }

  int32_t Find(std::string_view name, DiskInterface* disk = nullptr) {
    // A name that isn't found must empty the path, so it starts with a value that a lookup leaving
    // it alone would show.
    area_path_ = "stale";
    return FindArea(disk ? *disk : real_, settings_, name, &area_path_, &record_);
  }

  ScratchDir dir_;
  RealDisk real_;
  HostSettings settings_;
  std::string area_path_;
  AreaRecord record_;
};

TEST(AreaRecordTest, LayoutAtTheOffsets) {
  AreaRecord area{"GAMES", "Games and Amusements", "C:\\FILES\\GAMES\\"};
  uint8_t raw[AreaRecord::kRecordSize];
  // Filled with 0xEE so that the zeros expected below prove that the encoder clears the unused
  // bytes too.
  std::fill(std::begin(raw), std::end(raw), 0xEE);
  EncodeAreaRecord(area, raw);
  std::string expected(384, '\0');
  // A length byte comes before each text: the name's at 0 with room for 8 characters, the title's
  // at 9 with room for 40, the path's at 50.
  expected[0] = 5;
  expected.replace(1, 5, "GAMES");
  expected[9] = 20;
  expected.replace(10, 20, "Games and Amusements");
  expected[50] = 15;
  expected.replace(51, 15, "C:\\FILES\\GAMES\\");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 384), expected);

  AreaRecord back = DecodeAreaRecord(raw);
  EXPECT_EQ(back.name, "GAMES");
  EXPECT_EQ(back.title, "Games and Amusements");
  EXPECT_EQ(back.path, "C:\\FILES\\GAMES\\");

  // Oversize lengths: the name and title read as their rooms; the path has
  // none of its own and is read as stored.
  raw[0] = 200;
  raw[9] = 41;
  raw[50] = 255;
  back = DecodeAreaRecord(raw);
  EXPECT_EQ(back.name.size(), 8u);
  EXPECT_EQ(back.title.size(), 40u);
  EXPECT_EQ(back.path.size(), 255u);
}

// The search goes by the stored length, not by the one the decoder cuts down to its room: VERYLONG
// stored with length 9 isn't found, and GAMES stored with length 3 answers to GAM. A key is cut to
// eight characters first, so VERYLONGNAME finds VERYLONG.
TEST_F(AreaCatalogueTest, Lookups) {
  const std::string long_path = "C:\\" + std::string(60, 'q') + "\\";
  struct Case {
    const char* name;
    std::string catalogue;
    std::string key;
    int32_t number;
    std::string area_path;
  } cases[] = {
      {"the first record is area 0", Area("GAMES") + Area("UTILS"), "GAMES", 0, "GAMES\\"},
      {"second", Area("GAMES") + Area("UTILS"), "UTILS", 1, "UTILS\\"},
      {"empty catalogue", "", "GAMES", -1, ""},
      {"absent", Area("GAMES"), "TEXTS", -1, ""},
      {"a fragment is no record", Area("GAMES") + Area("UTILS").substr(0, 383), "UTILS", -1, ""},
      {"lower-case stored name", Area("games"), "GAMES", -1, ""},
      {"exact case only", Area("Games") + Area("GAMES"), "GAMES", 1, "GAMES\\"},
      {"stored length above 8", RawArea(9, "VERYLONG"), "VERYLONG", -1, ""},
      {"stored length 255", RawArea(255, "VERYLONG"), "VERYLONG", -1, ""},
      {"stored length below the key", RawArea(3, "GAMES"), "GAMES", -1, ""},
      {"stored length below the key, found by it", RawArea(3, "GAMES"), "GAM", 0, "P\\"},
      {"duplicates: the lower number", Area("X") + Area("DUP", "FIRST\\") + Area("DUP", "SECOND\\"),
       "DUP", 1, "FIRST\\"},
      {"a longer key by its first 8", Area("VERYLONG"), "VERYLONGNAME", 0, "VERYLONG\\"},
      {"path cut to 50", Area("GAMES", long_path), "GAMES", 0, long_path.substr(0, 50)},
      {"empty key", RawArea(0, "") + Area("GAMES"), "", 0, "P\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.catalogue);
    EXPECT_EQ(Find(c.key), c.number);
    EXPECT_EQ(area_path_, c.area_path);
  }
  // The record keeps the whole path.
  Write(Area("GAMES", long_path));
  Find("GAMES");
  EXPECT_EQ(record_.path, long_path);
  EXPECT_EQ(record_.name, "GAMES");
  EXPECT_EQ(record_.title, "GAMES title");
}

TEST_F(AreaCatalogueTest, ReopensAndScansOnEveryCall) {
  Write(Area("A") + Area("B") + Area("C"));
  FaultyDisk disk(real_);
  EXPECT_EQ(Find("B", &disk), 1);
  EXPECT_EQ(Find("B", &disk), 1);
  EXPECT_EQ(Find("Z", &disk), -1);
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen, "FBASES.DAT"), 3);
  EXPECT_EQ(disk.CountOf(DiskOp::kClose, "FBASES.DAT"), 3);
  // A lookup stops at its match: B is the second record and costs two reads, while the missing Z
  // reads all three and makes no fourth read to find the end.
  EXPECT_EQ(disk.CountOf(DiskOp::kRead, "FBASES.DAT"), 2 + 2 + 3);  // one record a read
  EXPECT_EQ(disk.log().front().path, settings_.data_path + "FBASES.DAT");
  // A catalogue changed between calls is seen at once.
  Write(Area("B"));
  EXPECT_EQ(Find("B", &disk), 0);
}

TEST_F(AreaCatalogueTest, Failures) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    int code;
    const char* operation;
  } cases[] = {
      {"missing catalogue", [] {}, 2, "open"},
      {"missing data directory", [&] { settings_.data_path = dir_.path() + "/NODATA/"; }, 3,
       "open"},
      {"data path through a file",
       [&] {
         Write(Area("A"));
         settings_.data_path = CataloguePath() + "/";
       },
       3, "open"},
      {"read-only catalogue",
       [&] {
         // A catalogue of mode 0444 can still be read, but its open fails with 5, so a lookup
         // needs write permission too.
         Write(Area("A"));
         ::chmod(CataloguePath().c_str(), 0444);
       },
       5, "open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(CataloguePath().c_str());
    settings_.data_path = dir_.path() + "/DATA\\";
    c.prepare();
    try {
      Find("A");
      ADD_FAILURE() << "found";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_EQ(error.place(), std::string(c.operation) + " " + settings_.data_path + "FBASES.DAT");
    }
  }
}

TEST_F(AreaCatalogueTest, AFailedReadEndsTheRun) {
  Write(Area("A") + Area("B"));
  for (const Fault& fault : FaultsFor(DiskOp::kRead)) {
    FaultyDisk disk(real_);
    // B is the second record, so the read that fails is the one that would have found it. The
    // lookup must throw and not report B as missing.
    disk.FailNth(DiskOp::kRead, "FBASES.DAT", 2, fault);
    try {
      Find("B", &disk);
      ADD_FAILURE() << "found";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), 100);
    }
  }
}

}  // namespace
}  // namespace qfx
