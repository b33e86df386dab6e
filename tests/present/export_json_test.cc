/*
 * Checks JsonExport, which writes a board's areas and records to a sink as one JSON document. Each
 * test drives the writer in the same order: BeginArea, File per record and EndArea for an area,
 * then Finish once after the last. One test compares the whole text, one has the document checked
 * against the schema, and one looks at the number and size of the pieces the sink received.
 */
#include "present/export_json.h"

#include <gtest/gtest.h>

#include "support/board_builder.h"
#include "support/export_checks.h"
#include "support/export_fixtures.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

using testkit::StringExportSink;

ExportBoard JsonBoard() {
  ExportBoard board;
  board.directory = "/srv/bbs";
  // The last field is the offset from UTC in minutes: 60 is written as +01:00. The board's since
  // stays unset, which gives null.
  board.exported = CivilTime{{3, 22, 1994}, 12, 30, 5, 60};
  return board;
}

// An area as the catalogue gives it, its directory file in DIRS\.
Area AreaInDirs(int32_t number, const std::string& name) {
  HostSettings settings;
  settings.dir_path = "DIRS\\";
  return Area(AreaRecord{name, "Title of " + name, "C:\\FILES\\" + name + "\\"}, number, settings,
              name);
}

// A record with everything an export must convert: CP437 art, escape
// sequences, quotes and backslashes, and day numbers that are no date.
FileEntry Awkward() {
  FileEntry entry = board::MakeEntry("ART\"\\.ZIP", 4096, "\x1B[1;33m\"Hot\"\x1B[0m c:\\dos\t1");
  entry.flags = FlagSet(0xFF);  // every flag, and the two bits that name none
  entry.points = -3;
  entry.downloads = 2147483647;
  // Neither this day nor the end day below is a date, so "uploaded" and "expires" both become
  // null.
  entry.added_day = 0;
  entry.end_day = 2147483647;
  entry.uploader_number = -1;
  entry.uploader_name = "Jos\x82";
  return entry;
}

// Each CR ends a line, which makes four: a box top, two side bars with the window title between
// them dropped, an empty line, and a box bottom. The last CR starts no fifth line.
constexpr std::string_view kAwkwardText = "\xC9\xCD\xBB\r\xBA\x1B]0;x\x07\xBA\r\r\xC8\xCD\xBC\r";

TEST(JsonExportTest, WritesTheDocumentLineByLine) {
  StringExportSink sink;
  JsonExport json(sink, JsonBoard());
  json.BeginArea(AreaInDirs(0, "GAMES"), true);
  json.File(board::MakeEntry("DOOM12.ZIP", 2109342, "Doom"), "One\rTwo\r");
  json.File(Awkward(), kAwkwardText);
  json.EndArea();
  json.BeginArea(AreaInDirs(3, "GONE"), false);
  json.EndArea();
  json.Finish();
  // An area with records closes its list on a line of its own, while an area without any gets []
  // at once. The 2059 points equal 2109342 / 1024 rounded down.
  EXPECT_EQ(
      sink.text,
      "{\n"
      "  \"format\": \"qfx-export\",\n"
      "  \"version\": 1,\n"
      "  \"board\": {\"directory\": \"/srv/bbs\", \"exported\": \"1994-03-22T12:30:05+01:00\"},\n"
      "  \"since\": null,\n"
      "  \"areas\": [\n"
      "    {\"number\": 0, \"name\": \"GAMES\", \"title\": \"Title of GAMES\", \"path\": "
      "\"C:\\\\FILES\\\\GAMES\\\\\", \"dir_file\": \"DIRS\\\\GAMES.DIR\", \"dir_file_found\": "
      "true,\n"
      "     \"files\": [\n"
      "      {\"name\": \"DOOM12.ZIP\", \"description\": \"Doom\", \"size\": 2109342, "
      "\"points\": 2059, \"downloads\": 0, \"uploaded\": \"1994-03-22\", \"expires\": "
      "\"1999-12-31\", \"file_date\": \"1994-03-01\", \"uploader_number\": 1, "
      "\"uploader_name\": \"Sysop\", \"flags\": [\"validated\"], \"long_description\": "
      "[\"One\", \"Two\"]},\n"
      "      {\"name\": \"ART\\\"\\\\.ZIP\", \"description\": \"\\\"Hot\\\" c:\\\\dos 1\", "
      "\"size\": 4096, \"points\": -3, \"downloads\": 2147483647, \"uploaded\": null, "
      "\"expires\": null, \"file_date\": \"1994-03-01\", \"uploader_number\": -1, "
      "\"uploader_name\": \"Jos\u00E9\", \"flags\": [\"free\", \"validated\", \"hatched\", "
      "\"resume\", \"offline\", \"protected\"], \"long_description\": [\"\u2554\u2550\u2557\", "
      "\"\u2551\u2551\", \"\", \"\u255A\u2550\u255D\"]}\n"
      "     ]},\n"
      "    {\"number\": 3, \"name\": \"GONE\", \"title\": \"Title of GONE\", \"path\": "
      "\"C:\\\\FILES\\\\GONE\\\\\", \"dir_file\": \"DIRS\\\\GONE.DIR\", \"dir_file_found\": "
      "false,\n"
      "     \"files\": []}\n"
      "  ]\n"
      "}\n");
}

// What the schema says holds for what the writer writes, edge cases
// included: no areas at all, an empty area, --since, awkward records.
TEST(JsonExportTest, DocumentsMatchTheSchema) {
  if (!testkit::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  testkit::TempDir dir;
  struct Case {
    const char* label;
    bool since;
    int areas;
  } cases[] = {{"no areas", false, 0}, {"areas", true, 2}};
  for (const Case& c : cases) {
    StringExportSink sink;
    ExportBoard board = JsonBoard();
    if (c.since) board.since = DayFromDate(3, 1, 1994);
    // The literal is split because a hex escape takes in every hex digit after it, and would
    // swallow the two b's.
    board.directory =
        "/srv/\xFF"
        "bbs";  // not UTF-8 on the Linux side
    JsonExport json(sink, board);
    for (int a = 0; a < c.areas; ++a) {
      json.BeginArea(AreaInDirs(a, a == 0 ? "EMPTY" : "ART"), true);
      if (a == 1) {
        json.File(Awkward(), kAwkwardText);
        json.File(board::MakeEntry("X", 0), "");
      }
      json.EndArea();
    }
    json.Finish();
    std::string path = dir / "export.json";
    board::WriteFile(path, sink.text);
    testkit::CheckResult check = testkit::CheckJsonDocument(path);
    // A checker that could not run is no failed document. The skip leaves the whole test, so later
    // cases are not tried.
    if (check.status == testkit::kCheckerUnavailable) GTEST_SKIP() << check.out;
    EXPECT_EQ(check.status, 0) << c.label << ": " << check.out;
  }
}

TEST(JsonExportTest, StreamsInBoundedPieces) {
  StringExportSink sink;
  JsonExport json(sink, JsonBoard());
  json.BeginArea(AreaInDirs(0, "BIG"), true);
  std::string text;
  for (int line = 0; line < 60; ++line) text += std::string(60, 'x') + "\r";
  for (int n = 0; n < 3000; ++n) json.File(board::MakeEntry("F.ZIP", n, "A file"), text);
  json.EndArea();
  // Taken before Finish, so that pieces handed on only at the end do not count as streaming.
  int before_finish = sink.puts;
  json.Finish();
  EXPECT_GT(before_finish, 100);  // handed on while the records came
  EXPECT_LT(sink.largest, 64u * 1024);
  // The letters alone are 3,000 records of 60 lines of 60, or 10.8 million bytes. In pieces under
  // 65,536 bytes that takes at least 165 of them.
  EXPECT_GT(sink.text.size(), 3000u * 3600);
}

}  // namespace
}  // namespace qfx
