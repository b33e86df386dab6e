/*
 * Puts one search hit together as a single string and hands it to the console in one call.
 */
#include "present/found_record.h"

#include "store/day_number.h"

namespace qfx {

namespace {

void PutPadded(std::string& line, std::string_view text, size_t width) {
  line += text;
  // A text as long as its column or longer is kept whole and pushes the rest right.
  if (text.size() < width) line.append(width - text.size(), ' ');
}

}  // namespace

void ShowFoundRecord(std::string_view area, const EntryView& entry, Console& console) {
  std::string line;
  PutPadded(line, area, 8);
  line += "  ";
  PutPadded(line, entry.name, 12);
  line += "  ";
  AppendNumber(line, entry.size, 10);
  line += "  ";
  AppendDayText(line, entry.file_day);
  if (!entry.description.empty()) {
    line += "  ";
    line += entry.description;
  }
  console.Line(line);
}

}  // namespace qfx
