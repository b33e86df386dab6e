#include "present/export_json.h"

#include <charconv>
#include <cstring>

#include "store/verbose_store.h"

namespace qfx {

namespace {

constexpr size_t kPutAt = 32 * 1024;

}  // namespace

JsonExport::JsonExport(ExportSink& sink, const ExportBoard& board) : sink_(sink) {
  out_.reserve(kPutAt + 80 * 1024);
  out_ += "{\n  \"format\": \"qfx-export\",\n  \"version\": 1,\n  \"board\": {";
  Key("directory");
  LinuxString(board.directory);
  out_ += ", ";
  Key("exported");
  out_.push_back('"');
  AppendIsoTime(out_, board.exported);
  out_ += "\"},\n  ";
  Key("since");
  if (board.since) {
    Date(*board.since);
  } else {
    out_ += "null";
  }
  out_ += ",\n  \"areas\": [";
}

void JsonExport::Key(std::string_view key) {
  out_.push_back('"');
  out_ += key;
  out_ += "\": ";
}

namespace {

// Text with no control character: only quotes and backslashes are escaped.
void AppendJsonEscaped(std::string& out, std::string_view utf8) {
  const char* at = utf8.data();
  const char* end = at + utf8.size();
  while (at < end) {
    const char* run = at;
    while (run < end && *run != '"' && *run != '\\') ++run;
    out.append(at, static_cast<size_t>(run - at));
    if (run == end) break;
    const char escaped[2] = {'\\', *run};
    out.append(escaped, 2);
    at = run + 1;
  }
}

}  // namespace

void JsonExport::EscapedString(std::string_view utf8) {
  out_.push_back('"');
  AppendJsonEscaped(out_, utf8);
  out_.push_back('"');
}

void JsonExport::BoardString(std::string_view cp437) {
  out_.push_back('"');
  AppendExportTextWith(out_, cp437,
                       [](std::string& out, std::string_view run) { AppendJsonEscaped(out, run); });
  out_.push_back('"');
}

void JsonExport::LinuxString(std::string_view bytes) {
  scratch_.clear();
  AppendLinuxText(scratch_, bytes);
  EscapedString(scratch_);
}

void JsonExport::Date(DayNumber day) {
  out_.push_back('"');
  if (AppendIsoDate(out_, day)) {
    out_.push_back('"');
  } else {
    out_.pop_back();
    out_ += "null";
  }
}

void JsonExport::Number(int64_t n) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, n);
  out_.append(digits, static_cast<size_t>(result.ptr - digits));
}

void JsonExport::PutIfFull() {
  if (out_.size() < kPutAt) return;
  sink_.Put(out_);
  out_.clear();
}

void JsonExport::BeginArea(const ExportArea& area) {
  out_ += first_area_ ? "\n    {" : ",\n    {";
  first_area_ = false;
  first_file_ = true;
  Key("number");
  Number(area.number);
  out_ += ", ";
  Key("name");
  BoardString(area.name);
  out_ += ", ";
  Key("title");
  BoardString(area.title);
  out_ += ", ";
  Key("path");
  BoardString(area.path);
  out_ += ", ";
  Key("dir_file");
  BoardString(area.dir_file);
  out_ += ", ";
  Key("dir_file_found");
  out_ += area.dir_file_found ? "true" : "false";
  out_ += ",\n     \"files\": [";
}

void JsonExport::File(const FileEntry& entry, std::string_view long_text) {
  out_ += first_file_ ? "\n      {" : ",\n      {";
  first_file_ = false;
  Key("name");
  BoardString(entry.name);
  out_ += ", ";
  Key("description");
  BoardString(entry.description);
  out_ += ", ";
  Key("size");
  Number(entry.size);
  out_ += ", ";
  Key("points");
  Number(entry.points);
  out_ += ", ";
  Key("downloads");
  Number(entry.downloads);
  out_ += ", ";
  Key("uploaded");
  Date(entry.added_day);
  out_ += ", ";
  Key("expires");
  Date(entry.end_day);
  out_ += ", ";
  Key("file_date");
  Date(entry.file_day);
  out_ += ", ";
  Key("uploader_number");
  Number(entry.uploader_number);
  out_ += ", ";
  Key("uploader_name");
  BoardString(entry.uploader_name);
  out_ += ", ";
  Key("flags");
  out_.push_back('[');
  bool first = true;
  for (const ExportFlagName& f : kExportFlags) {
    if (!entry.flags.Has(f.flag)) continue;
    if (!first) out_ += ", ";
    first = false;
    out_.push_back('"');
    out_ += f.name;
    out_.push_back('"');
  }
  out_ += "], ";
  Key("long_description");
  out_.push_back('[');
  first = true;
  ForEachVerboseLine(long_text, [this, &first](std::string_view line) {
    if (!first) out_ += ", ";
    first = false;
    BoardString(line);
  });
  out_ += "]}";
  PutIfFull();
}

void JsonExport::EndArea() { out_ += first_file_ ? "]}" : "\n     ]}"; }

void JsonExport::Finish() {
  out_ += first_area_ ? "]\n}\n" : "\n  ]\n}\n";
  sink_.Put(out_);
  out_.clear();
}

}  // namespace qfx
