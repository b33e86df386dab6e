/*
 * Builds TIC files for tests and puts them in an inbound directory, alone or beside the file they
 * describe. Text turns a Fields into lines, taking CRC and size from the file's bytes unless the
 * test set or omitted them. Drop writes and stamps that text, and DropZips calls Drop in a loop.
 * SetAge can redate a file afterwards.
 */
#include "support/tic_builder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "support/archive_builder.h"
#include "support/board_builder.h"

namespace qfx {
namespace tic {

namespace {

std::string Keyword(const Fields& fields, const std::string& word) {
  std::string out = word;
  if (fields.lower_case_keywords) {
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

}  // namespace

std::string Text(const Fields& f, const std::string& file_bytes) {
  std::string text;
  auto line = [&](const std::string& word, const std::string& value) {
    text += Keyword(f, word) + " " + value + f.line_end;
  };
  line("Area", f.area);
  if (!f.file.empty()) line("File", f.file);
  if (!f.desc.empty()) line("Desc", f.desc);
  for (const std::string& l : f.ldesc) line("Ldesc", l);
  for (const std::string& r : f.replaces) line("Replaces", r);
  line("From", f.from);
  line("Origin", f.from);
  if (!f.omit_crc) {
    char crc[16];
    // A set value wins over the computed one, so a test can state a CRC that does not match:
    // Crc(1) gives 00000001, padded to eight digits.
    std::snprintf(crc, sizeof crc, "%08X", f.crc ? *f.crc : archive::Crc32(file_bytes));
    line("Crc", crc);
  }
  if (!f.omit_size) {
    line("Size", std::to_string(f.size ? *f.size : static_cast<int64_t>(file_bytes.size())));
  }
  line("Path", f.from + " 1700000000 Mon Jan 01 00:00:00 2024 UTC");
  line("Seenby", f.from);
  if (!f.pw.empty()) line("Pw", f.pw);
  // The lower-case option does not touch these; only the line ending is added.
  for (const std::string& e : f.extra) text += e + f.line_end;
  return text;
}

namespace {

// When every TIC a test drops arrived. toss takes TICs in the order they
// arrived, by their DOS stamps (two-second steps), then by name: TICs
// written either side of a step would otherwise be tossed in another order.
time_t Arrival() {
  // Set at the first call and kept for the rest of the process, so later drops get the same stamp.
  static const time_t arrival = std::time(nullptr);
  return arrival;
}

}  // namespace

void Drop(const std::string& inbound, const std::string& name, const Fields& fields,
          const std::optional<std::string>& file_bytes) {
  std::filesystem::create_directories(inbound);
  if (file_bytes) board::WriteFile(inbound + "/" + fields.file, *file_bytes);
  std::string tic = inbound + "/" + name;
  // Without a file the text is made for zero bytes, so it says Size 0 unless the fields set or
  // omit the size.
  board::WriteFile(tic, Text(fields, file_bytes.value_or("")));
  struct timespec times[2] = {{Arrival(), 0}, {Arrival(), 0}};
  if (::utimensat(AT_FDCWD, tic.c_str(), times, 0) != 0)
    throw std::runtime_error("cannot stamp " + tic);
}

void SetAge(const std::string& path, int64_t now, double hours) {
  // Rounded to whole seconds: 1.5 hours is 5400 seconds before now, and negative hours give a
  // later time.
  time_t when = static_cast<time_t>(now - static_cast<int64_t>(std::llround(hours * 3600)));
  struct timespec times[2] = {{when, 0}, {when, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::runtime_error("cannot stamp " + path);
}

void WriteTossBoard(const std::string& dir, const std::vector<std::string>& config) {
  board::WriteSampleBoard(dir);
  std::filesystem::create_directories(dir + "/IN");
  std::string text;
  for (const std::string& line : config) text += line + "\r\n";
  board::WriteFile(dir + "/QFX-TIC.CFG", text);
}

std::vector<std::string> DropZips(const std::string& inbound, const std::string& tag, char letter,
                                  int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char stem[16];
    // Leading zeros keep name order equal to number order, which matters as the stamps are equal:
    // A00002 sorts before A00010.
    std::snprintf(stem, sizeof stem, "%c%05d", letter, i);
    std::string zip = archive::ZipWithDiz(std::string("Text of ") + stem + "\r\nsecond line\r\n");
    Drop(inbound, std::string(stem) + ".TIC",
         Fields().Area(tag).File(std::string(stem) + ".ZIP").Desc(std::string("Echo ") + stem),
         zip);
    names.push_back(std::string(stem) + ".ZIP");
  }
  return names;
}

}  // namespace tic
}  // namespace qfx
