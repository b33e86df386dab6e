#include "present/entry_display.h"

#include <cstring>

namespace qfx {

namespace {

struct FlagWord {
  Flag flag;
  std::string_view word;
};
constexpr FlagWord kFlagWords[] = {
    {Flag::kValidated, "Val "}, {Flag::kOffline, "Off "},   {Flag::kResume, "Res "},
    {Flag::kHatched, "Hat "},   {Flag::kProtected, "Pro "}, {Flag::kFree, "Free "},
};

}  // namespace

std::string FlagWords(FlagSet flags) {
  std::string words;
  for (const FlagWord& w : kFlagWords) {
    if (flags.Has(w.flag)) words += w.word;
  }
  return words;
}

void AppendPaddedName(std::string& out, const std::string& name) {
  out += name;
  if (name.size() < 16) out.append(16 - name.size(), ' ');
}

namespace {

size_t DigitCount(uint32_t value) {
  size_t count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// Copies the few bytes a field holds without a call: fixed-size copies
// that overlap where n falls between the sizes.
inline void CopyShort(char* to, const char* from, size_t n) {
  if (n > 32 && n <= 64) {
    std::memcpy(to, from, 32);
    std::memcpy(to + n - 32, from + n - 32, 32);
  } else if (n >= 16 && n <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0 && n < 4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else if (n > 64) {
    std::memcpy(to, from, n);
  }
}

// Formats the lines of one entry straight into the console's buffer: no
// allocation, no copy, no call per field. Pieces are placed in room taken
// ahead a chunk at a time; a piece that does not fit takes new room. On a
// console that shows glyphs, every piece goes through the console instead,
// which turns the board's text and line ends into the host's.
template <bool kInPlace>
class EntryText {
 public:
  explicit EntryText(Console& console) : console_(console) {}
  ~EntryText() = default;
  EntryText(const EntryText&) = delete;
  EntryText& operator=(const EntryText&) = delete;

  void Put(std::string_view piece) {
    if (kInPlace && piece.size() <= Room()) {
      CopyShort(at_, piece.data(), piece.size());
      at_ += piece.size();
      return;
    }
    PutElsewhere(piece);
  }

  // Right-aligned in `width` (at most 16) columns, never cut.
  void PutNumber(int32_t value, int width = 0) {
    // The widest text is "-2147483648", after at most 16 blanks.
    Reserve(16 + 11);
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    size_t length = (value < 0 ? 1 : 0) + DigitCount(magnitude);
    char* at = Place();
    std::memset(at, ' ', 16);
    if (length < static_cast<size_t>(width)) at += static_cast<size_t>(width) - length;
    char* digit = at + length;
    do {
      *--digit = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--digit = '-';
    Placed(at + length);
  }
  void PutDay(DayNumber day) {
    Reserve(kMaxDayText);
    Placed(PutDayText(Place(), day));
  }
  void PutSpaces(size_t n) {
    for (; n > 16; n -= 16) PutSpaces(16);
    Reserve(16);
    char* at = Place();
    std::memset(at, ' ', n);
    Placed(at + n);
  }
  // The console's line end.
  void EndLine() {
    if constexpr (kInPlace) {
      Put("\r\n");
    } else {
      console_.EndLine();
    }
  }
  // Hands what was placed to the console; due before anything else is
  // done to it.
  void Send() {
    if constexpr (!kInPlace) return;
    console_.Commit(static_cast<size_t>(at_ - start_));
    start_ = at_ = end_ = nullptr;
  }

 private:
  // Kept out of line so that Put, inlined, copies a piece of known length
  // in a move or two.
  [[gnu::noinline]] void PutElsewhere(std::string_view piece) {
    if constexpr (!kInPlace) {
      console_.Write(piece);
      return;
    }
    if (piece.size() > kChunk) {
      Send();
      console_.Write(piece);
      return;
    }
    Reserve(piece.size());
    CopyShort(at_, piece.data(), piece.size());
    at_ += piece.size();
  }

  // Enough for a whole entry of the usual layout, a small part of the
  // console's buffer.
  static constexpr size_t kChunk = 1024;

  size_t Room() const { return static_cast<size_t>(end_ - at_); }
  // At least n (at most kChunk) bytes of room.
  void Reserve(size_t n) {
    if (!kInPlace || n <= Room()) return;
    Send();
    start_ = at_ = console_.Reserve(kChunk);
    end_ = start_ + kChunk;
  }

  // Where a number or date is formatted (Reserve first), and its end once
  // it is: in place, or in a scratch handed to the console. Digits, blanks
  // and dashes read the same either way.
  char* Place() { return kInPlace ? at_ : scratch_; }
  void Placed(char* end) {
    if constexpr (kInPlace) {
      at_ = end;
    } else {
      console_.Write(std::string_view(scratch_, static_cast<size_t>(end - scratch_)));
    }
  }

  Console& console_;
  char scratch_[kMaxDayText > 32 ? kMaxDayText : 32];
  char* start_ = nullptr;
  char* at_ = nullptr;
  char* end_ = nullptr;
};

template <bool kInPlace>
void Show(const EntryView& entry, DisplaySwitches switches, VerboseStore& verbose,
          Console& console) {
  EntryText<kInPlace> text(console);
  text.EndLine();
  text.Put(entry.name);
  if (entry.name.size() < 16) text.PutSpaces(16 - entry.name.size());
  text.PutNumber(entry.size, 8);
  text.Put(" bytes  ");
  text.PutNumber(entry.points, 4);
  text.Put(" pts  ");
  text.PutNumber(entry.downloads);
  text.Put(" dl'ed  ");
  text.PutDay(entry.file_day);
  text.Put("  ");
  if (switches.show_flags) {
    for (const FlagWord& w : kFlagWords) {
      if (entry.flags.Has(w.flag)) text.Put(w.word);
    }
  }
  text.EndLine();
  text.Put("    User #");
  text.PutNumber(entry.uploader_number);
  text.Put(", ");
  text.Put(entry.uploader_name);
  text.Put(" on ");
  text.PutDay(entry.added_day);
  text.Put("/");
  text.PutDay(entry.end_day);
  text.EndLine();
  if (!entry.description.empty()) {
    text.Put("    ");
    text.Put(entry.description);
    text.EndLine();
  }
  text.Send();

  // The lines above are out before the store is read: a text that cannot
  // be read ends the run after them.
  ForEachVerboseLine(verbose.ReadVerboseText(entry.verbose_offset, entry.verbose_length),
                     [&text](std::string_view line) {
                       text.Put("    ");
                       text.Put(line);
                       text.EndLine();
                     });
  text.Send();
}

}  // namespace

void ShowEntry(const EntryView& entry, DisplaySwitches switches, VerboseStore& verbose,
               Console& console) {
  if (!entry.flags.Has(Flag::kValidated) && !switches.show_unvalidated) return;
  if (console.text() == ConsoleText::kDos) {
    Show<true>(entry, switches, verbose, console);
  } else {
    Show<false>(entry, switches, verbose, console);
  }
}

}  // namespace qfx
