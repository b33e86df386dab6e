/*
 * Changes the short and long description of one record. DescribeCommand checks the words, finds
 * the area and makes a Describer; FromOptions or FromEditor gathers the new texts, and Apply
 * writes them. Texts are converted before the writing pass begins, so a refused one leaves the
 * record as it was. The editor runs between a reading pass and a writing pass, which is why Apply
 * compares the record with what was read earlier.
 */
#include "commands/describe.h"

#include <optional>
#include <vector>

#include "commands/area.h"
#include "commands/area_pass.h"
#include "commands/command_words.h"
#include "commands/usage_error.h"
#include "platform/checked_file.h"
#include "platform/run_error.h"
#include "platform/text_editor.h"
#include "store/area_files.h"
#include "store/description_text.h"
#include "store/integrity.h"
#include "store/text.h"

namespace qfx {

namespace {

constexpr LongOption kDescribeOptions[] = {{"short", true}, {"long", true}, {"edit", false}};

// The most of a --long file that is taken in: far more than a long
// description holds.
constexpr int64_t kMostLongInput = int64_t{16} << 20;

// What the record is to hold. `expected`, for an edit, is what the record
// held when its text was given to the editor: a record changed since then
// is left alone.
struct NewTexts {
  // An unset member leaves that part of the record alone, which differs from a member set to an
  // empty text.
  std::optional<std::string> description;
  std::optional<VerboseText> long_text;
  struct Held {
    std::string description;
    int32_t verbose_offset = -1;
    uint16_t verbose_length = 0;
  };
  std::optional<Held> expected;
  std::string edited;  // the edited file, kept should the record have changed
};

// The record's long description as the verbose store reads it; nullopt
// when its place lies outside the store.
std::optional<std::string> LongTextOf(Session& session, const FileEntry& entry) {
  // Offset -1 or length 0 means there is no long description. That gives an empty string, not
  // nullopt, and the store is not opened.
  if (entry.verbose_offset == -1 || entry.verbose_length == 0) return std::string();
  CheckedFile store(session.board.disk, session.board.verbose.path(), OpenMode::kRead);
  int64_t size = store.Size();
  store.Close();
  // The place is checked against the store's present size before ReadVerboseText is asked for it.
  if (TextIsBroken(entry.verbose_offset, entry.verbose_length, size)) return std::nullopt;
  return std::string(
      session.board.verbose.ReadVerboseText(entry.verbose_offset, entry.verbose_length));
}

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  ForEachVerboseLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// Whether a text of the stored form holds nothing but empty lines.
bool HoldsNothing(const VerboseText& text) {
  // An empty text counts too, as nothing is found in it: "" and "\r\r" hold nothing, "\ra" does.
  return text.bytes.find_first_not_of('\r') == std::string::npos;
}

// Splits the first `length` bytes alone, as Apply's comparison does, so the number reported is of
// the same lines that were compared.
int64_t LineCount(const VerboseText& text) {
  return static_cast<int64_t>(LinesOf(std::string_view(text.bytes).substr(0, text.length)).size());
}

// Works on one record, known by its area and name. No slot number is kept from one pass to the
// next: ReadRecord and Apply each look the name up again, since another run may have changed the
// directory file in between.
class Describer {
 public:
  Describer(Session& session, Area area, std::string name)
      : session_(session), area_(std::move(area)), name_(std::move(name)) {}

  // The texts given on the command line.
  NewTexts FromOptions(const std::optional<std::string>& description,
                       const std::optional<std::string>& long_source) {
    // The short text is converted first, so a refused one ends the run before a file or standard
    // input is read. The empty second argument means there is no edited text to keep.
    NewTexts texts;
    if (description) texts.description = ShortText(*description, "");
    if (long_source) texts.long_text = LongText(ReadLongSource(*long_source), "");
    return texts;
  }

  // The texts a person leaves in their editor; nullopt when nothing is
  // to change.
  std::optional<NewTexts> FromEditor() {
    FileEntry entry = ReadRecord();
    std::optional<std::string> long_text = LongTextOf(session_, entry);
    if (!long_text) {
      session_.run.diagnostics.Warning(Subject() +
                                       ": its long description lies outside VERBOSE.DAT; "
                                       "it is given to the editor empty");
      long_text = std::string();
    }
    std::string before = EditableDescription(entry.description, *long_text);
    // What was written goes out before the editor takes the terminal.
    session_.run.console.Flush();
    EditedText edited = EditText(before, entry.name + ".txt");
    if (!edited.saved) {
      session_.run.diagnostics.Error("describe: " + edited.why + "; nothing changed");
      throw RunExit(1);
    }
    // The raw text is compared before it is parsed, so closing the editor without a change
    // converts and writes nothing.
    if (edited.text == before) {
      Say(entry.name, "unchanged");
      return std::nullopt;
    }
    EditedDescription parsed = ParseEditedDescription(edited.text);
    // An emptied file is taken as giving up, not as a wish to clear both texts.
    if (parsed.emptied) {
      session_.run.diagnostics.Error("describe: the file was emptied; nothing changed");
      throw RunExit(1);
    }
    NewTexts texts;
    // Goes along to Apply, whose Refuse keeps it for the person if the record has changed
    // meanwhile.
    texts.edited = edited.text;
    texts.description = ShortText(parsed.short_utf8, edited.text);
    texts.long_text = LongText(parsed.long_utf8, edited.text);
    // The values from before the editor ran. The place stands for the long text: a new one is
    // appended, so a change by another run shows as another offset without the text being read.
    texts.expected = NewTexts::Held{entry.description, entry.verbose_offset, entry.verbose_length};
    return texts;
  }

  // Rewrites the record under its directory file's exclusive lock.
  void Apply(const NewTexts& texts) {
    AreaPass pass(session_, area_.dir_file_path, PassKind::kWriting);
    DirFile& file = pass.file();
    int32_t n = file.FindEntrySlot(name_);
    // FindEntrySlot answers with EntryCount() when no record has the name. The pass is finished
    // before NoRecord throws.
    if (n == file.EntryCount()) {
      pass.Finish();
      NoRecord();
    }
    FileEntry entry;
    file.ReadEntry(n, &entry);
    // Texts from --short and --long carry no `expected`, so they replace whatever the record holds
    // by now.
    if (texts.expected && (entry.description != texts.expected->description ||
                           entry.verbose_offset != texts.expected->verbose_offset ||
                           entry.verbose_length != texts.expected->verbose_length)) {
      pass.Finish();
      Refuse("its description was changed by another run while it was edited", texts.edited);
      throw RunExit(1);
    }

    bool new_description = texts.description && *texts.description != entry.description;
    bool new_long = false;
    if (texts.long_text) {
      // Read again under the lock. When the old place lies outside the store, `now` is nullopt and
      // counts as different, so even an empty new text is written and the bad place goes.
      std::optional<std::string> now = LongTextOf(session_, entry);
      const VerboseText& wanted = *texts.long_text;
      // Lines are compared, not bytes, so a text that splits into the same lines is not appended
      // to the store a second time.
      new_long =
          !now || LinesOf(*now) != LinesOf(std::string_view(wanted.bytes).substr(0, wanted.length));
    }
    if (!new_description && !new_long) {
      pass.Finish();
      Say(entry.name, "unchanged");
      return;
    }
    if (new_description) entry.description = *texts.description;
    if (new_long) {
      const VerboseText& wanted = *texts.long_text;
      // A text of empty lines is not appended; the record then takes the place of a default
      // VerbosePlace, reported below as a removal.
      VerbosePlace place;
      if (!HoldsNothing(wanted)) place = session_.board.verbose.AppendVerboseText(wanted);
      // The text is durable before the record points at it.
      session_.board.verbose.SyncAppended();
      entry.verbose_offset = place.offset;
      entry.verbose_length = place.length;
    }
    // The whole record is written back as it was read in this same pass, so the other fields keep
    // their values and both descriptions change in one write.
    file.WriteEntry(n, entry);
    pass.Finish();

    // At least one of the two changed, so this never stays empty. Both with three lines give
    // "description changed, long description changed (3 lines)".
    std::string said;
    if (new_description) said = "description changed";
    if (new_long) {
      if (!said.empty()) said += ", ";
      if (HoldsNothing(*texts.long_text)) {
        said += "long description removed";
      } else {
        int64_t lines = LineCount(*texts.long_text);
        said += "long description changed (";
        AppendNumber(said, lines);
        said += lines == 1 ? " line)" : " lines)";
      }
    }
    Say(entry.name, said);
  }

 private:
  std::string Subject() const { return area_.name + " " + name_; }

  void Say(std::string_view record_name, std::string_view what) {
    WriteRecordLine(session_.run.console, area_, record_name, what);
  }

  // Throws, so callers need no return after it, but they must finish their pass first.
  [[noreturn]] void NoRecord() {
    session_.run.diagnostics.Warning("no record " + name_ + " in area " + area_.name);
    throw RunExit(1);
  }

  // Finishes its pass before returning, so none is open while the editor waits for a person.
  FileEntry ReadRecord() {
    AreaPass pass(session_, area_.dir_file_path, PassKind::kReading);
    int32_t n = pass.file().FindEntrySlot(name_);
    if (n == pass.file().EntryCount()) {
      pass.Finish();
      NoRecord();
    }
    FileEntry entry;
    pass.file().ReadEntry(n, &entry);
    pass.Finish();
    return entry;
  }

  // Says why the text cannot be stored, keeps an edited file for the
  // person to take up again.
  void Refuse(const std::string& why, const std::string& edited) {
    // Prints and returns; the caller throws with its own status, 65 for a text that cannot be
    // stored and 1 for a record changed meanwhile.
    std::string line = "describe: " + Subject() + ": " + why + "; nothing changed";
    if (!edited.empty()) {
      std::string kept = KeepText(edited, "describe");
      // An empty path from KeepText means there is no kept file to name, so the message leaves
      // that part out.
      if (!kept.empty()) line += " (the edited text is kept in " + kept + ")";
    }
    session_.run.diagnostics.Error(line);
  }

  std::string ShortText(const std::string& utf8, const std::string& edited) {
    std::string why;
    std::optional<std::string> text = ShortDescriptionFromUtf8(utf8, &why);
    if (!text) {
      Refuse("description: " + why, edited);
      throw RunExit(kTextRefusedStatus);
    }
    return *text;
  }

  VerboseText LongText(const std::string& utf8, const std::string& edited) {
    std::string why;
    // Notes become warnings and do not stop the run; a missing result does, with `why` giving the
    // reason.
    std::optional<VerboseText> text =
        LongDescriptionFromUtf8(utf8, &why, [this](const std::string& note) {
          session_.run.diagnostics.Warning(Subject() + ": long description " + note);
        });
    if (!text) {
      Refuse("long description " + why, edited);
      throw RunExit(kTextRefusedStatus);
    }
    return *text;
  }

  std::string ReadLongSource(const std::string& source) {
    std::string text;
    if (source == "-") {
      if (!ReadStandardInput(&text)) {
        session_.run.diagnostics.Error("describe: standard input cannot be read whole");
        throw RunExit(kTextRefusedStatus);
      }
      return text;
    }
    CheckedFile file(session_.board.disk, source, OpenMode::kRead);
    int64_t size = file.Size();
    // Checked before memory is taken for the text. A file of exactly 16777216 bytes still passes.
    if (size > kMostLongInput) {
      Refuse("long description file " + source + " is larger than 16 MiB", "");
      throw RunExit(kTextRefusedStatus);
    }
    text.resize(static_cast<size_t>(size));
    // Cuts the text to the count ReadSome returns, so a file that shrank after Size() leaves no
    // zero bytes at the end.
    text.resize(file.ReadSome(0, text.data(), text.size()));
    file.Close();
    return text;
  }

  Session& session_;
  Area area_;
  std::string name_;  // upper-cased, as records are found
};

}  // namespace

void DescribeCommand(Session& session) {
  CommandWords words = ReadCommandWords(session, kDescribeOptions);
  std::optional<std::string> description;
  std::optional<std::string> long_source;
  bool edit = false;
  // A later option of the same name replaces the earlier one. An empty --short still counts as
  // given, as the optional then holds a value.
  for (const CommandWords::Given& given : words.options) {
    if (given.name == "short") {
      description = given.value;
    } else if (given.name == "long") {
      if (given.value.empty()) UsageError(session, "--long needs a file, or - for standard input");
      long_source = given.value;
    } else {
      edit = true;
    }
  }
  if (words.operands.size() != 2) UsageError(session, "give AREA and NAME, and nothing else");
  if (!description && !long_source && !edit) UsageError(session, "give --short, --long or --edit");
  if (edit && (description || long_source))
    UsageError(session, "--edit takes the place of --short and --long");
  const std::string& name = words.operands[1];
  if (const char* why = RefusedNameReason(name)) UsageError(session, name + ": " + why);

  std::optional<Area> area = FindNamedArea(session, words.operands[0], UnknownArea::kPassOver);
  if (!area) throw RunExit(1);
  Describer describer(session, std::move(*area), UpperCase(name));
  if (!edit) {
    describer.Apply(describer.FromOptions(description, long_source));
    return;
  }
  // Nothing to apply means the text came back unchanged, which FromEditor has already said.
  if (std::optional<NewTexts> texts = describer.FromEditor()) describer.Apply(*texts);
}

}  // namespace qfx
