/*
 * Builds the JSON document as a run of text pieces: the constructor opens the object and its area
 * list, BeginArea, File and EndArea extend it, and Finish closes the brackets. The text gathers in
 * out_ and reaches the sink when a record takes it to kPutAt, and at the end. The calls must nest
 * in that order, since the commas and brackets depend on first_area_ and first_file_ as the
 * earlier calls left them.
 */
#include "present/export_json.h"

#include <charconv>
#include <cstring>

namespace qfx {

namespace {

// A threshold, not a limit: the size is looked at after a whole record, so the buffer can run past
// it.
constexpr size_t kPutAt = 32 * 1024;

constexpr TextEscape kJsonEscapeTable[] = {{'"', "\\\""}, {'\\', "\\\\"}};
static_assert(EscapeSet::Valid(kJsonEscapeTable));

const EscapeSet kJsonEscapes(kJsonEscapeTable);

// Room for a record's line but its long description: its three texts
// coded, its numbers, dates, flags and keys.
constexpr size_t kRecordRoom =
    ExportRoom(FileEntry::kNameRoom + FileEntry::kDescriptionRoom + FileEntry::kUploaderNameRoom) +
    1024;

// Writes without a bounds check: the caller must have taken ExportRoom of the text's size, and 2
// more for the quotes.
char* PutString(char* at, std::string_view cp437) {
  *at++ = '"';
  at = PutExportText(at, cp437, kJsonEscapes);
  *at++ = '"';
  return at;
}

// The opening quote goes down first; for a day that has no date, null is written over it from the
// same place, so that it comes out unquoted.
char* PutDate(char* at, DayNumber day) {
  *at = '"';
  char* end = PutIsoDate(at + 1, day);
  if (end == nullptr) return PutLiteral(at, "null");
  *end++ = '"';
  return end;
}

}  // namespace

const EscapeSet& JsonEscapes() { return kJsonEscapes; }

JsonExport::JsonExport(ExportSink& sink, const ExportBoard& board)
    : sink_(sink), out_(kPutAt + 80 * 1024) {
  out_.Put("{\n  \"format\": \"qfx-export\",\n  \"version\": 1,\n  \"board\": {");
  Key("directory");
  LinuxString(board.directory);
  out_.Put(", ");
  Key("exported");
  // The opening quote goes in here, the closing one with the literal that follows the time.
  scratch_.assign(1, '"');
  AppendIsoTime(scratch_, board.exported);
  out_.Put(scratch_);
  out_.Put("\"},\n  ");
  Key("since");
  if (board.since) {
    Date(*board.since);
  } else {
    out_.Put("null");
  }
  out_.Put(",\n  \"areas\": [");
}

void JsonExport::Key(std::string_view key) {
  out_.Put('"');
  out_.Put(key);
  out_.Put("\": ");
}

// LinuxString passes scratch_ itself as the text, so building the result there would overwrite the
// input; hence escaped_.
void JsonExport::EscapedString(std::string_view utf8) {
  escaped_.assign(1, '"');
  AppendEscaped(escaped_, utf8, kJsonEscapes);
  escaped_.push_back('"');
  out_.Put(escaped_);
}

void JsonExport::BoardString(std::string_view cp437) {
  out_.Done(PutString(out_.Room(ExportRoom(cp437.size()) + 2), cp437));
}

void JsonExport::LinuxString(std::string_view bytes) {
  scratch_.clear();
  AppendLinuxText(scratch_, bytes);
  EscapedString(scratch_);
}

void JsonExport::Date(DayNumber day) { out_.Done(PutDate(out_.Room(16), day)); }

void JsonExport::Number(int64_t n) { out_.Done(PutExportNumber(out_.Room(24), n)); }

// Called from File alone: areas without records stay in the buffer until a later record or Finish.
void JsonExport::PutIfFull() {
  if (out_.size() < kPutAt) return;
  sink_.Put(out_.bytes());
  out_.Clear();
}

void JsonExport::BeginArea(const Area& area, const AreaFacts& facts) {
  out_.Put(first_area_ ? "\n    {" : ",\n    {");
  first_area_ = false;
  // Reset for each area, or the first record of the second one would start with a comma.
  first_file_ = true;
  Key("number");
  Number(area.number);
  out_.Put(", ");
  Key("name");
  BoardString(area.name);
  out_.Put(", ");
  Key("title");
  BoardString(area.title);
  out_.Put(", ");
  Key("path");
  BoardString(area.full_path);
  out_.Put(", ");
  Key("dir_file");
  BoardString(area.dir_file_path);
  out_.Put(", ");
  Key("dir_file_found");
  out_.Put(facts.dir_file_found ? "true" : "false");
  out_.Put(",\n     \"files\": [");
}

// A record's line is written in place, in room taken once for all of it
// but the long description, whose lines take room one at a time.
void JsonExport::File(const EntryView& entry, std::string_view long_text) {
  // From here to Done, `at` alone knows how far the line has got, so nothing else may be put into
  // out_ meanwhile. A key or flag added to the line must still fit in the 1024 bytes of
  // kRecordRoom.
  char* at = out_.Room(kRecordRoom);
  at = first_file_ ? PutLiteral(at, "\n      {\"name\": ") : PutLiteral(at, ",\n      {\"name\": ");
  first_file_ = false;
  at = PutString(at, entry.name);
  at = PutLiteral(at, ", \"description\": ");
  at = PutString(at, entry.description);
  at = PutLiteral(at, ", \"size\": ");
  at = PutExportNumber(at, entry.size);
  at = PutLiteral(at, ", \"points\": ");
  at = PutExportNumber(at, entry.points);
  at = PutLiteral(at, ", \"downloads\": ");
  at = PutExportNumber(at, entry.downloads);
  at = PutLiteral(at, ", \"uploaded\": ");
  at = PutDate(at, entry.added_day);
  at = PutLiteral(at, ", \"expires\": ");
  at = PutDate(at, entry.end_day);
  at = PutLiteral(at, ", \"file_date\": ");
  at = PutDate(at, entry.file_day);
  at = PutLiteral(at, ", \"uploader_number\": ");
  at = PutExportNumber(at, entry.uploader_number);
  at = PutLiteral(at, ", \"uploader_name\": ");
  at = PutString(at, entry.uploader_name);
  at = PutLiteral(at, ", \"flags\": [");
  bool first = true;
  // Flags come out in the order of kExportFlags, whatever the record.
  for (const ExportFlagName& f : kExportFlags) {
    if (!entry.flags.Has(f.flag)) continue;
    if (!first) at = PutLiteral(at, ", ");
    first = false;
    *at++ = '"';
    size_t n = std::strlen(f.name);
    std::memcpy(at, f.name, n);
    at += n;
    *at++ = '"';
  }
  at = PutLiteral(at, "], \"long_description\": [");
  out_.Done(at);
  // The lines as strings: each but the last ends where the next begins.
  at = out_.Room(ExportRoom(long_text.size()) + 4);
  // A text shorter than 2 bytes gives an empty list, not a list of one empty string.
  if (long_text.size() >= 2) {
    *at++ = '"';
    // The separator closes one string and opens the next: lines A and B become "A", "B" with the
    // quotes written around this call.
    at = PutExportLines(at, long_text, kJsonEscapes, "\", \"");
    *at++ = '"';
  }
  at = PutLiteral(at, "]}");
  out_.Done(at);
  PutIfFull();
}

// first_file_ still set means no record came, and the list closes on its own line as [].
void JsonExport::EndArea() { out_.Put(first_file_ ? "]}" : "\n     ]}"); }

void JsonExport::Finish() {
  out_.Put(first_area_ ? "]\n}\n" : "\n  ]\n}\n");
  sink_.Put(out_.bytes());
  out_.Clear();
}

}  // namespace qfx
