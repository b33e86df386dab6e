/*
 * Builds a wrapped plain text file list in one buffer and hands it to the sink in large pieces.
 * The constructor writes the header, BeginArea and File add headings and records, and Finish adds
 * the totals and hands over what is left. Board text goes through Clean, then Wrapped, then Line,
 * which writes the bytes. File drops records until BeginArea has shown an area, and Clean's room
 * and scratch_ are shared, so a view of either lasts only until its next use.
 */
#include "present/export_text_list.h"

#include <cstring>

#include "present/export_text.h"
#include "store/verbose_store.h"

namespace qfx {

namespace {

constexpr size_t kPutAt = 32 * 1024;
constexpr std::string_view kBlanks = "                                                  ";
static_assert(kBlanks.size() >= TextListExport::kIndent);

std::string_view TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The words bring their own blanks and commas: 1 with " file, " gives "1 file, ", while 0 and
// 1,234 take the plural.
std::string Plural(int64_t n, std::string_view one, std::string_view many) {
  std::string text;
  AppendGroupedNumber(text, n);
  text += n == 1 ? one : many;
  return text;
}

}  // namespace

// line_end_ reads the member options_, not the moved-from parameter, so options_ must stay
// declared before it.
TextListExport::TextListExport(ExportSink& sink, const ExportBoard& board, TextListOptions options)
    : sink_(sink),
      board_(board),
      options_(std::move(options)),
      line_end_(options_.utf8 ? "\n" : "\r\n"),
      out_(kPutAt + 80 * 1024) {
  HostLine(options_.title);
  std::string when;
  if (board_.since) {
    when = "New files since ";
    AppendDayText(when, *board_.since);
  } else {
    when = "All files";
  }
  when += ", listed ";
  AppendDateText(when, board_.exported.date.month, board_.exported.date.day,
                 board_.exported.date.year);
  HostLine(when);
}

// The view points into clean_ and is overwritten by the next call. The room only grows;
// PutListText never writes more than it reads.
std::string_view TextListExport::Clean(std::string_view cp437) {
  if (clean_.size() < cp437.size()) clean_.resize(cp437.size());
  char* start = clean_.data();
  return std::string_view(start, static_cast<size_t>(PutListText(start, cp437) - start));
}

void TextListExport::Line(std::string_view prefix, std::string_view text) {
  text = TrimRight(text);
  if (text.empty()) prefix = TrimRight(prefix);
  // Three bytes for each CP437 byte, and two that hold CR LF or, in UTF-8, the spare byte of the
  // last glyph's move.
  char* at = out_.Room(prefix.size() + 3 * text.size() + 2);
  // An empty view may have no bytes at all to copy from.
  if (!prefix.empty()) std::memcpy(at, prefix.data(), prefix.size());
  at += prefix.size();
  if (options_.utf8) {
    at = PutCp437AsUtf8(at, text);
  } else if (!text.empty()) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  std::memcpy(at, line_end_.data(), line_end_.size());
  out_.Done(at + line_end_.size());
}

// Widths are counted in CP437 bytes, one a column, before any become UTF-8. After a prefix of 34
// the room is 45, so an unbroken word of 60 is cut into 45 and 15.
void TextListExport::Wrapped(std::string_view prefix, std::string_view text) {
  size_t room = prefix.size() < kWidth ? kWidth - prefix.size() : 1;
  while (text.size() > room) {
    // At the last blank that fits, unless only blanks come before it: then
    // the line is cut where the room ends.
    size_t cut = room;
    // A blank at index `room` itself counts, since the text before it just fills the line.
    size_t blank = text.rfind(' ', room);
    size_t first = text.find_first_not_of(' ');
    if (blank != std::string_view::npos && first < blank) cut = blank;
    Line(prefix, text.substr(0, cut));
    text = text.substr(cut);
    size_t next = text.find_first_not_of(' ');
    text = next == std::string_view::npos ? std::string_view() : text.substr(next);
    if (text.empty()) return;
    prefix = kBlanks.substr(0, kIndent);
    room = kWidth - kIndent;
  }
  Line(prefix, text);
}

// Never wrapped. `utf8` must not be a view of scratch_, which is cleared first.
void TextListExport::HostLine(std::string_view utf8) {
  scratch_.clear();
  if (options_.utf8) {
    scratch_.assign(utf8);
  } else {
    AppendUtf8AsCp437(scratch_, utf8);
  }
  out_ += TrimRight(scratch_);
  out_ += line_end_;
}

void TextListExport::PutIfFull() {
  if (out_.size() < kPutAt) return;
  sink_.Put(out_.bytes());
  out_.Clear();
}

void TextListExport::BeginArea(const Area& area, const AreaFacts& facts) {
  // A new files list names only the areas that have some.
  area_shown_ = !board_.since || facts.files > 0;
  if (!area_shown_) return;
  ++areas_;
  Line("", "");
  // Copied, because cleaning the title overwrites the name's view.
  std::string heading(Clean(area.name));
  std::string_view title = TrimRight(Clean(area.title));
  if (!title.empty()) {
    heading += " - ";
    heading += title;
  }
  Wrapped("", heading);
  if (facts.dir_file_found) {
    scratch_ = Plural(facts.files, " file, ", " files, ");
    AppendGroupedNumber(scratch_, facts.bytes);
    scratch_ += " bytes";
  } else {
    scratch_ = "No directory file: no files";
  }
  Line("", scratch_);
  Line("", std::string(kWidth, '-'));
}

void TextListExport::File(const EntryView& entry, std::string_view long_text) {
  if (!ShownToThePublic(entry) || !area_shown_) return;
  ++files_;
  bytes_ += entry.size;

  // Name, size and date in columns, as the board's own lists have them.
  char prefix[FileEntry::kNameRoom + 1 + 20 + 1 + kMaxDayText + 1];
  std::string_view name = Clean(entry.name);
  size_t name_size = name.size() < FileEntry::kNameRoom ? name.size() : FileEntry::kNameRoom;
  std::memcpy(prefix, name.data(), name_size);
  char* at = prefix + name_size;
  std::memset(at, ' ', FileEntry::kNameRoom + 1 - name_size);
  at = prefix + FileEntry::kNameRoom + 1;
  char digits[20];
  size_t length = static_cast<size_t>(PutExportNumber(digits, entry.size) - digits);
  // Right-aligned in nine columns; a size of ten digits widens the head by one, and Wrapped gives
  // the description one column less.
  if (length < 9) {
    std::memset(at, ' ', 9 - length);
    at += 9 - length;
  }
  std::memcpy(at, digits, length);
  at += length;
  *at++ = ' ';
  at = PutDayText(at, entry.added_day);
  *at++ = ' ';
  std::string_view head(prefix, static_cast<size_t>(at - prefix));

  // Stays valid until the long description's lines are cleaned below; Wrapped and Line touch
  // neither clean_ nor scratch_.
  std::string_view description = Clean(entry.description);
  bool free = entry.flags.Has(Flag::kFree);
  bool offline = entry.flags.Has(Flag::kOffline);
  if (free || offline) {
    scratch_.clear();
    if (free) scratch_ += "[free] ";
    if (offline) scratch_ += "[offline] ";
    scratch_ += description;
    Wrapped(head, scratch_);
  } else {
    Wrapped(head, description);
  }
  ForEachVerboseLine(long_text, [this](std::string_view line) {
    Wrapped(kBlanks.substr(0, kIndent), Clean(line));
  });
  PutIfFull();
}

// Nothing to close: the next heading or the totals begin with the blank line that parts them.
void TextListExport::EndArea() {}

// The totals count only what was shown. The last piece is put whatever its size.
void TextListExport::Finish() {
  Line("", "");
  scratch_ = Plural(areas_, " area, ", " areas, ");
  scratch_ += Plural(files_, " file, ", " files, ");
  AppendGroupedNumber(scratch_, bytes_);
  scratch_ += " bytes.";
  Line("", scratch_);
  sink_.Put(out_.bytes());
  out_.Clear();
}

}  // namespace qfx
