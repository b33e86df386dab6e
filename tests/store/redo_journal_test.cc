/*
 * Tests the redo journal from its bytes to its effect on a board's files. Journals come from
 * JournalWriter or are built byte by byte in forge, so the reader is checked against a second,
 * independent statement of the layout. Read places such bytes on disk and classifies them as
 * whole, not whole or refused; Apply replays a whole one and leaves it in place, so a test can
 * replay it again. The last tests compare a replay with JournalView, which shows the same outcome
 * without writing the files.
 */
#include "store/redo_journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "platform/coding.h"
#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "platform/sha256.h"
#include "store/file_entry.h"
#include "store/journal_view.h"
#include "support/board_builder.h"
#include "support/board_snapshot.h"
#include "support/entry_values.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

// Journal bytes made by hand, the layout spelt out here on its own, so a
// test can say anything a forger could: a header marked whole, the
// changes given, an end that counts them and a SHA-256 that fits.
namespace forge {

// Writes the number low byte first, as the two shorter forms below do: 5 becomes 05 and seven zero
// bytes.
void Put64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(value >> (8 * i));
}
void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}
void Put16(std::string& out, uint16_t value) {
  for (int i = 0; i < 2; ++i) out += static_cast<char>(value >> (8 * i));
}

// The layout is tag 1, the kind, a length byte and the name. Dir("A.DIR") gives 01 02 05 and the
// five characters, and Store() gives 01 01 00. Later changes apply to the file selected last.
std::string Select(uint8_t kind, const std::string& name) {
  std::string out(1, '\x01');
  out += static_cast<char>(kind);
  out += static_cast<char>(name.size());
  return out + name;
}
std::string Store() { return Select(1, ""); }
std::string Dir(const std::string& name) { return Select(2, name); }
// The layout is tag 2, eight bytes each of offset and length, then the data. A length that is not
// negative is stored as given, even if it disagrees with the data, which lets a case claim 99
// bytes and supply one.
std::string Write(int64_t offset, const std::string& bytes, int64_t length = -1) {
  std::string out(1, '\x02');
  Put64(out, static_cast<uint64_t>(offset));
  Put64(out, static_cast<uint64_t>(length < 0 ? static_cast<int64_t>(bytes.size()) : length));
  return out + bytes;
}
std::string Record(int32_t record, const std::string& name, int32_t old_offset, uint16_t old_length,
                   int32_t new_offset, uint16_t new_length) {
  // A change takes 30 bytes: the tag, 4 for the record, 13 for the name, then an offset and a
  // length of 4 + 2 bytes, old before new.
  std::string out(1, '\x03');
  Put32(out, static_cast<uint32_t>(record));
  std::string field(13, '\0');
  // The length byte takes the real size even when only 12 characters are copied. A 13-letter name
  // thus gives a bad length without moving the fields after it.
  field[0] = static_cast<char>(name.size());
  field.replace(1, std::min<size_t>(name.size(), 12), name.substr(0, 12));
  out += field;
  Put32(out, static_cast<uint32_t>(old_offset));
  Put16(out, old_length);
  Put32(out, static_cast<uint32_t>(new_offset));
  Put16(out, new_length);
  return out;
}
// The new length comes first, then the length the file must still have for the cut to be made.
// With the tag that is 17 bytes, so keeping 9 of them loses the whole second number.
std::string SetLength(int64_t length, int64_t expected) {
  std::string out(1, '\x04');
  Put64(out, static_cast<uint64_t>(length));
  Put64(out, static_cast<uint64_t>(expected));
  return out;
}

std::string MoveFile(const std::string& from_area, const std::string& from_name,
                     const std::string& to_area, const std::string& to_name) {
  std::string out(1, '\x05');
  // Four texts follow tag 5, each behind its length byte. Names of one letter give 9 bytes, and
  // cutting them to 6 ends at the length byte of the third text.
  for (const std::string* name : {&from_area, &from_name, &to_area, &to_name}) {
    out += static_cast<char>(name->size());
    out += *name;
  }
  return out;
}

// A journal of these changes; `state` 1 says written whole and synced.
std::string Journal(const std::vector<std::string>& changes, uint8_t state = 1) {
  // The header is 16 bytes: eight of signature, the version at 8, the state at 9 and six zeros.
  // The explicit count of 10 is needed because the literal ends in a zero byte that a plain C
  // string would drop.
  std::string out("QFXREDO\x1a\x01\x00", 10);
  out.append(6, '\0');
  for (const std::string& change : changes) out += change;
  // The size counts the changes alone, so it is taken after the 16-byte header and before the
  // end's tag is added.
  size_t body = out.size() - 16;
  out += '\0';
  Put32(out, static_cast<uint32_t>(changes.size()));
  Put64(out, body);
  Sha256 hash;
  // The digest is taken while the state byte is still zero, and the state is set afterwards. The
  // reader must therefore hash that byte as zero; setting it before this step would give a digest
  // that does not fit.
  hash.Update(out.data(), out.size());
  Sha256::Digest digest = hash.Finish();
  out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  out[9] = static_cast<char>(state);
  return out;
}

}  // namespace forge

using forge::Dir;
using forge::Record;

// The board's paths are relative and written the DOS way, so they resolve only while the scratch
// directory is the current one. The member here_ is built from dir_ and must stay declared after
// it.
class RedoJournalTest : public ::testing::Test {
 protected:
  RedoJournalTest() : here_(dir_.path()) {
    dir_.MakeDir("DATA");
    dir_.MakeDir("DIRS");
    settings_.data_path = "DATA\\";
    settings_.dir_path = "DIRS\\";
  }

  // Replaces whatever journal is there, then reads it through the disk layer by its DOS path, so
  // each call judges just the bytes it was given.
  JournalReading Read(const std::string& bytes) {
    board::WriteFile(dir_ / "DATA/QFX-REDO.JNL", bytes);
    std::unique_ptr<File> file;
    EXPECT_EQ(disk_.Open(JournalPath(settings_), OpenMode::kRead, &file), 0);
    JournalReading reading = ReadJournal(*file, JournalPath(settings_));
    file->Close();
    return reading;
  }

  // The journal's changes made to the board, as a recovering run makes them.
  JournalReplay Apply() {
    std::unique_ptr<File> file;
    // The journal is opened for writing as well, because a replay notes in it that a cut has been
    // made; AStoreThatGrewIsNotCut depends on that note.
    EXPECT_EQ(disk_.Open(JournalPath(settings_), OpenMode::kReadWrite, &file), 0);
    JournalReading reading = ReadJournal(*file, JournalPath(settings_));
    EXPECT_EQ(reading.state, JournalReading::State::kWhole) << reading.refusal;
    JournalReplay replay =
        ApplyJournal(disk_, settings_, *file, JournalPath(settings_), reading.plan);
    file->Close();
    return replay;
  }

  // A directory file of records named A.ZIP, B.ZIP, ... with texts at
  // 0, 10, 20, ...
  void WriteDir(const std::string& name, int records) {
    std::vector<FileEntry> entries;
    for (int r = 0; r < records; ++r) {
      // The letter comes from the record number, so 26 records is the most that still gives names
      // from A to Z.
      FileEntry e = board::MakeEntry(std::string(1, static_cast<char>('A' + r)) + ".ZIP", r);
      e.verbose_offset = 10 * r;
      e.verbose_length = 10;
      entries.push_back(e);
    }
    board::WriteFile(dir_ / ("DIRS/" + name), board::DirectoryBytes(entries));
  }
  FileEntry Entry(const std::string& name, int record) {
    std::string bytes = board::ReadFile(dir_ / ("DIRS/" + name));
    // Records follow one another with no header before them, so record 2 begins at byte 300. The
    // record must exist, as nothing checks the range.
    return DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data()) + record * 150);
  }

  ScratchDir dir_;
  ScopedChdir here_;
  RealDisk disk_;
  HostSettings settings_;
};

TEST_F(RedoJournalTest, AJournalReadsBackAsItWasWritten) {
  JournalPlan written;
  {
    JournalWriter writer(disk_, settings_);
    writer.Select(JournalFile{JournalFile::kVerboseStore, ""});
    // Six bytes are announced and two pieces of three fill them; they come back as a single part.
    writer.BeginWrite(5, 6);
    writer.Append("abc", 3);
    writer.Append("def", 3);
    writer.Select(JournalFile{JournalFile::kDirFile, "games.dir"});
    RecordTextChange change;
    change.name[0] = 5;
    std::memcpy(change.name + 1, "A.ZIP", 5);
    change.old_offset = 1;
    change.old_length = 2;
    change.new_offset = 3;
    change.new_length = 2;
    // Ascending records are gathered into one part. Record 4 comes after 9 and breaks the order,
    // so the journal has four parts: the write, records 2 to 9, record 4 and the cut.
    for (int32_t record : {2, 7, 9, 4}) {  // the last begins a part of its own
      change.record = record;
      writer.SetRecordText(change);
    }
    // Choosing the store a second time must reuse its entry, which is why two files are expected
    // and not three.
    writer.Select(JournalFile{JournalFile::kVerboseStore, ""});
    writer.SetLengthIfStill(11, 40);
    written = writer.Commit();
  }
  JournalReading read = Read(board::ReadFile(dir_ / "DATA/QFX-REDO.JNL"));
  ASSERT_EQ(read.state, JournalReading::State::kWhole) << read.refusal;
  ASSERT_EQ(read.plan.files, written.files);
  ASSERT_EQ(read.plan.files.size(), 2u);
  EXPECT_EQ(read.plan.files[1].name, "games.dir");
  ASSERT_EQ(read.plan.parts.size(), 4u);
  ASSERT_EQ(written.parts.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const JournalPart& a = read.plan.parts[i];
    const JournalPart& b = written.parts[i];
    EXPECT_EQ(a.kind, b.kind) << i;
    EXPECT_EQ(a.file, b.file) << i;
    EXPECT_EQ(a.at, b.at) << i;
    EXPECT_EQ(a.length, b.length) << i;
    EXPECT_EQ(a.source, b.source) << i;
    EXPECT_EQ(a.first_record, b.first_record) << i;
    EXPECT_EQ(a.last_record, b.last_record) << i;
  }
  // For a part made of record changes the length is their number, not a count of bytes.
  EXPECT_EQ(read.plan.parts[1].length, 3);  // records 2, 7 and 9
  EXPECT_EQ(read.plan.parts[1].last_record, 9);
  // For a cut, the new length is held in at and the expected old length in length.
  EXPECT_EQ(read.plan.parts[3].at, 11);
  EXPECT_EQ(read.plan.parts[3].length, 40);
}

TEST_F(RedoJournalTest, AJournalNotCommittedIsRemovedAndNeverTakenForWhole) {
  {
    // This writer goes out of scope without Commit, and its destructor must take the file away.
    JournalWriter writer(disk_, settings_);
    writer.Select(JournalFile{JournalFile::kVerboseStore, ""});
    writer.SetLengthIfStill(0, 1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "DATA/QFX-REDO.JNL"));
  // Every journal a crash could leave before its state byte was set, and
  // every cut of a whole one.
  std::string whole = forge::Journal({forge::Store(), forge::Write(0, "0123456789")});
  // The uncut journal has to be accepted first, or the refusals below would prove nothing.
  ASSERT_EQ(Read(whole).state, JournalReading::State::kWhole);
  EXPECT_EQ(Read(forge::Journal({forge::Store()}, 0)).state, JournalReading::State::kNotWhole);
  EXPECT_EQ(Read("").state, JournalReading::State::kNotWhole);
  EXPECT_EQ(Read(std::string(100, '\0')).state, JournalReading::State::kNotWhole);
  for (size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_NE(Read(whole.substr(0, cut)).state, JournalReading::State::kWhole) << cut;
  // A byte changed anywhere: never whole.
  for (size_t i = 0; i < whole.size(); ++i) {
    std::string damaged = whole;
    // XOR with 0x20 flips one bit, so the byte is sure to differ. The test accepts either other
    // state, since it depends on the place whether the journal counts as refused or as not whole.
    damaged[i] = static_cast<char>(damaged[i] ^ 0x20);
    EXPECT_NE(Read(damaged).state, JournalReading::State::kWhole) << i;
  }
}

// What a forger may write to data_path: each is refused before any file is
// touched, whatever it names.
TEST_F(RedoJournalTest, ForgedJournalsAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> changes;
    const char* why;  // in the refusal
  };
  // Journal() gives each case a fitting count, size and digest, so the refusal has to come from
  // the change itself. Some values sit just over an edge: two bytes at 2^31 - 1 end one past 2
  // GiB, and record 14316558 would begin at 14316558 * 150 = 2147483700, above 2147483648.
  const std::vector<Case> cases = {
      {"absolute path", {Dir("/etc/passwd"), Record(0, "A", 0, 1, 2, 1)}, "plain name"},
      {"DOS absolute path", {Dir("\\X.DIR"), Record(0, "A", 0, 1, 2, 1)}, "plain name"},
      {"parent", {Dir("..\\X.DIR"), Record(0, "A", 0, 1, 2, 1)}, "plain name"},
      {"parent, Linux", {Dir("../X.DIR")}, "plain name"},
      {"dot dot", {Dir("..")}, "plain name"},
      {"drive", {Dir("C:X.DIR")}, "plain name"},
      {"separator", {Dir("A/B.DIR")}, "plain name"},
      {"not a DIR", {Dir("FBASES.DAT")}, "plain name"},
      {"long name", {Dir("LONGNAMES.DIR")}, "plain name"},
      {"control byte", {Dir("A\nB.DIR")}, "plain name"},
      {"wildcard", {Dir("*.DIR")}, "plain name"},
      {"store with a name", {forge::Select(1, "X.DAT")}, "the store named"},
      {"unknown file kind", {forge::Select(7, "A.DIR")}, "kind this qfx does not know"},
      {"unknown change", {forge::Store(), std::string(1, '\x09')}, "kind 9"},
      {"change before a file", {forge::Write(0, "x")}, "before any file"},
      {"write past 2 GiB", {forge::Store(), forge::Write((int64_t{1} << 31) - 1, "xy")}, "outside"},
      {"negative offset", {forge::Store(), forge::Write(-1, "x")}, "outside"},
      {"write longer than the journal",
       {forge::Store(), forge::Write(0, "x", 99)},
       "more bytes than the journal holds"},
      {"record of the store", {forge::Store(), Record(0, "A", 0, 1, 2, 1)}, "holds none"},
      {"record past the limit", {Dir("A.DIR"), Record(14316558, "A", 0, 1, 2, 1)}, "past the most"},
      {"negative record", {Dir("A.DIR"), Record(-1, "A", 0, 1, 2, 1)}, "past the most"},
      {"name too long",
       {Dir("A.DIR"), Record(0, std::string(13, 'A'), 0, 1, 2, 1)},
       "longer than its field"},
      {"text past 2 GiB", {Dir("A.DIR"), Record(0, "A", 0, 1, INT32_MAX, 9)}, "outside"},
      {"negative text", {Dir("A.DIR"), Record(0, "A", 0, 1, -5, 1)}, "outside"},
      {"no change", {Dir("A.DIR"), Record(0, "A", 3, 1, 3, 1)}, "changes nothing"},
      {"length grown", {forge::Store(), forge::SetLength(10, 5)}, "outside"},
      {"length past 2 GiB",
       {forge::Store(), forge::SetLength(1, (int64_t{1} << 31) + 1)},
       "outside"},
      {"cut change", {forge::Store(), forge::SetLength(1, 2).substr(0, 9)}, "past its end"},
      {"move to a path", {forge::MoveFile("GAMES", "A.ZIP", "UTILS", "../A.ZIP")}, "plain DOS"},
      {"move from a path", {forge::MoveFile("GAMES", "\\QF.DAT", "UTILS", "A")}, "plain DOS"},
      {"move with a drive", {forge::MoveFile("GAMES", "C:A", "UTILS", "A")}, "plain DOS"},
      {"move of a wildcard", {forge::MoveFile("GAMES", "*.*", "UTILS", "A")}, "plain DOS"},
      {"move of ..", {forge::MoveFile("GAMES", "..", "UTILS", "A")}, "plain DOS"},
      {"move of nothing", {forge::MoveFile("GAMES", "", "UTILS", "A")}, "plain DOS"},
      {"move to itself", {forge::MoveFile("GAMES", "A", "games", "a")}, "moves nothing"},
      {"move of a long area", {forge::MoveFile("LONGAREAS", "A", "U", "A")}, "not named"},
      {"move after a write",
       {forge::Store(), forge::Write(0, "x"), forge::MoveFile("G", "A", "U", "A")},
       "after a change"},
      {"cut move", {forge::MoveFile("G", "A", "U", "A").substr(0, 6)}, "runs past its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalReading reading = Read(forge::Journal(c.changes));
    EXPECT_EQ(reading.state, JournalReading::State::kRefused);
    // Looking for the reason as well as the state shows that a case was refused by the rule it is
    // meant for and not by an earlier one.
    EXPECT_NE(reading.refusal.find(c.why), std::string::npos) << reading.refusal;
  }
  // A miscounted end, and a later version.
  std::string journal = forge::Journal({forge::Store()});
  // Before the 32 bytes of digest come 8 of size and 4 of count, so this is the low byte of the
  // count. It now says five changes where there is one.
  journal[journal.size() - 32 - 12] = 5;
  EXPECT_EQ(Read(journal).state, JournalReading::State::kRefused);
  journal = forge::Journal({forge::Store()});
  journal[8] = 2;
  EXPECT_NE(Read(journal).refusal.find("another version"), std::string::npos);
}

TEST(JournalNameTest, OnlyPlainDirectoryFileNames) {
  // The stem has one to eight characters and no dot of its own, and DIR may be in either case.
  // Spaces and bytes from 0x80 up pass, while control bytes, 0x7F, wildcards and separators do
  // not.
  for (const char* good :
       {"GAMES.DIR", "games.dir", "A.DIR", "MY AREA.DIR", "A-B_C!.Dir", "\x80\x81.DIR"})
    EXPECT_TRUE(IsJournalDirName(good)) << good;
  for (const char* bad : {".DIR", "GAMES.DIRX", "GAMES", "TOOLONGXX.DIR", "A.B.DIR", "..\\A.DIR",
                          "A\\B.DIR", "/A.DIR", "C:A.DIR", "A?.DIR", "A\x7f.DIR", "A\t.DIR"})
    EXPECT_FALSE(IsJournalDirName(bad)) << bad;
}

// A record's text place changes only while the record is as expected; a
// second replay finds it changed and counts it done.
TEST(RecordTextChangeTest, GuardedByNameAndPlace) {
  FileEntry entry = board::MakeEntry("GAME.ZIP", 1);
  // Both 16-bit halves of 0x10064 differ from those of the new offset 4. A half-finished write
  // therefore gives 0x10004, a value that is neither the old one nor the new.
  entry.verbose_offset = 0x10064;
  entry.verbose_length = 7;
  std::string record = board::EntryBytes(entry);
  RecordTextChange change;
  // The name is compared in its stored form, so it is copied from the start of the record with its
  // length byte.
  std::memcpy(change.name, record.data(), sizeof change.name);
  change.old_offset = 0x10064;
  change.old_length = 7;
  change.new_offset = 4;
  change.new_length = 7;
  struct Case {
    const char* what;
    std::function<void(FileEntry&)> edit;
    RecordTextChange::Outcome outcome;
    // The offset the record must hold afterwards: 4 when the change is made or was made before,
    // and the edited record's own value when it is left alone.
    int32_t offset_after;
  };
  const std::vector<Case> cases = {
      {"as expected", [](FileEntry&) {}, RecordTextChange::Outcome::kSet, 4},
      {"done before", [](FileEntry& e) { e.verbose_offset = 4; },
       RecordTextChange::Outcome::kAlreadySet, 4},
      {"another name", [](FileEntry& e) { e.name = "OTHER.ZIP"; }, RecordTextChange::Outcome::kLeft,
       0x10064},
      {"another text", [](FileEntry& e) { e.verbose_offset = 300; },
       RecordTextChange::Outcome::kLeft, 300},
      {"another length", [](FileEntry& e) { e.verbose_length = 8; },
       RecordTextChange::Outcome::kLeft, 0x10064},
      // A write torn by a kill or a power cut: two bytes new, two old.
      {"half written", [](FileEntry& e) { e.verbose_offset = 0x10004; },
       RecordTextChange::Outcome::kSet, 4},
      {"half another", [](FileEntry& e) { e.verbose_offset = 0x2C0004; },
       RecordTextChange::Outcome::kLeft, 0x2C0004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileEntry edited = entry;
    c.edit(edited);
    std::string bytes = board::EntryBytes(edited);
    auto* raw = reinterpret_cast<uint8_t*>(bytes.data());
    EXPECT_EQ(change.ApplyTo(raw), c.outcome);
    EXPECT_EQ(RecordVerboseOffset(raw), c.offset_after);
    // Only the text place may change.
    std::string before = board::EntryBytes(edited);
    // Bytes 79 to 82 hold the text's offset. The old and new lengths are both 7, so the length
    // field at 143 must stay as it was too.
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i < 79 || i >= 83) {
        EXPECT_EQ(bytes[i], before[i]) << i;
      }
    }
  }
}

// A replay writes the bytes, sets each expected record's text place, cuts
// the store only while it has the length the journal saw, and gives the
// same files when made again, part way or whole.
TEST_F(RedoJournalTest, AReplayMadeOnceOrTwiceGivesTheSameFiles) {
  // The store is as long as the journal's cut expects, 60 bytes, so the cut to 45 will be made.
  board::WriteFile(dir_ / "DATA/VERBOSE.DAT", std::string(60, 's'));
  WriteDir("A.DIR", 4);
  WriteDir("B.DIR", 2);
  board::WriteFile(
      dir_ / "DATA/QFX-REDO.JNL",
      forge::Journal({forge::Store(), forge::Write(10, "NEWTEXT"), Dir("A.DIR"),
                      Record(0, "A.ZIP", 0, 10, 30, 10), Record(1, "B.ZIP", 10, 10, 40, 10),
                      Record(2, "X.ZIP", 20, 10, 50, 10),  // not its name
                      Record(9, "J.ZIP", 0, 10, 5, 10),    // past the end
                      Dir("GONE.DIR"), Record(0, "A.ZIP", 0, 10, 1, 10), Dir("B.DIR"),
                      Record(1, "B.ZIP", 10, 10, -1, 0), forge::Store(),
                      forge::SetLength(45, 60)}));
  JournalReplay replay = Apply();
  // Records 0 and 1 of A.DIR and record 1 of B.DIR are set. The wrong name, the record past the
  // end and the directory that does not exist make up the three left.
  EXPECT_EQ(replay.records_set, 3);
  EXPECT_EQ(replay.records_left, 3);
  std::string store = board::ReadFile(dir_ / "DATA/VERBOSE.DAT");
  // The ten bytes before the write, the seven written and 28 more make the 45 that the cut leaves.
  EXPECT_EQ(store, std::string(10, 's') + "NEWTEXT" + std::string(28, 's'));
  EXPECT_EQ(Entry("A.DIR", 0).verbose_offset, 30);
  EXPECT_EQ(Entry("A.DIR", 1).verbose_offset, 40);
  EXPECT_EQ(Entry("A.DIR", 2).verbose_offset, 20);
  EXPECT_EQ(Entry("B.DIR", 1).verbose_offset, -1);
  EXPECT_EQ(Entry("B.DIR", 1).verbose_length, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "DIRS/GONE.DIR"));
  board::Snapshot once = board::TakeSnapshot(dir_.path());
  Apply();
  EXPECT_EQ(board::ChangedFiles(once, board::TakeSnapshot(dir_.path())), "");
  // Half undone, as a crash during the first replay may leave it.
  std::string a = board::ReadFile(dir_ / "DIRS/A.DIR");
  WriteDir("A.DIR", 4);
  std::string fresh = board::ReadFile(dir_ / "DIRS/A.DIR");
  // Record 0 keeps the replayed bytes and the other three go back to their first state. The replay
  // must pass over the one already set and still set the one that is not.
  board::WriteFile(dir_ / "DIRS/A.DIR", a.substr(0, 150) + fresh.substr(150));
  Apply();
  EXPECT_EQ(board::ChangedFiles(once, board::TakeSnapshot(dir_.path())), "");
}

// Bytes appended to the store after the journal measured it stay, and so
// do those appended after the cut, even once the store has its old length
// again.
TEST_F(RedoJournalTest, AStoreThatGrewIsNotCut) {
  // Nine appended bytes make the store 69 long and not 60, so the cut is skipped while the write
  // at 0 is still made.
  board::WriteFile(dir_ / "DATA/VERBOSE.DAT", std::string(60, 's') + "appended\r");
  board::WriteFile(
      dir_ / "DATA/QFX-REDO.JNL",
      forge::Journal({forge::Store(), forge::Write(0, "moved"), forge::SetLength(5, 60)}));
  Apply();
  EXPECT_EQ(board::ReadFile(dir_ / "DATA/VERBOSE.DAT"),
            "moved" + std::string(55, 's') + "appended\r");

  board::WriteFile(dir_ / "DATA/VERBOSE.DAT", std::string(60, 's'));
  board::WriteFile(dir_ / "DATA/QFX-REDO.JNL",
                   forge::Journal({forge::Store(), forge::SetLength(45, 60)}));
  Apply();
  ASSERT_EQ(board::ReadFile(dir_ / "DATA/VERBOSE.DAT"), std::string(45, 's'));
  // 45 + 15 is 60 again, the very length the cut waits for. The length alone can no longer tell
  // that the cut was made, so without the note in the journal the new bytes would be lost.
  const std::string grown = std::string(45, 's') + std::string(15, 'n');
  board::WriteFile(dir_ / "DATA/VERBOSE.DAT", grown);
  Apply();  // a crash before the journal went: made again, but never cut again
  EXPECT_EQ(board::ReadFile(dir_ / "DATA/VERBOSE.DAT"), grown);
  // The view shows it so too.
  std::unique_ptr<File> journal;
  ASSERT_EQ(disk_.Open(JournalPath(settings_), OpenMode::kRead, &journal), 0);
  JournalReading reading = ReadJournal(*journal, JournalPath(settings_));
  ASSERT_EQ(reading.state, JournalReading::State::kWhole) << reading.refusal;
  EXPECT_TRUE(reading.plan.parts[0].made);
  JournalView view(disk_);
  // The view takes over the open journal file, so the plan has to be read from it before this
  // call.
  view.Show(settings_, std::move(journal), JournalPath(settings_), reading.plan);
  std::unique_ptr<File> store;
  ASSERT_EQ(view.Open("DATA\\VERBOSE.DAT", OpenMode::kRead, &store), 0);
  int64_t size = 0;
  EXPECT_EQ(store->Size(&size), 0);
  // The full 60 bytes must show, as the view may not apply a cut that is marked as made.
  EXPECT_EQ(size, 60);
  store->Close();
}

// Through the view every file the journal changes reads as the replay
// leaves it, by any name it has, read whole or in pieces; other files as
// they are; and none of it can be written.
TEST_F(RedoJournalTest, TheViewReadsAsTheReplayLeaves) {
  std::mt19937 random(5);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::string store;
    for (int i = 0; i < 900; ++i) store += static_cast<char>('a' + random() % 26);
    board::WriteFile(dir_ / "DATA/VERBOSE.DAT", store);
    WriteDir("A.DIR", 20);
    WriteDir("B.DIR", 3);
    // The link from the round before must go first, because creating a hard link fails when the
    // name exists.
    std::filesystem::remove(dir_ / "DIRS/LINK.DIR");
    // A second name for A.DIR, which the journal never mentions. The view must recognise the file
    // itself and not just its path.
    std::filesystem::create_hard_link(dir_ / "DIRS/A.DIR", dir_ / "DIRS/LINK.DIR");
    std::vector<std::string> changes = {forge::Store(), forge::Write(100 + round, "WRITTEN"),
                                        Dir("A.DIR")};
    // Steps of one to three leave some records out, so changed and unchanged ones lie side by
    // side. The numbers only rise, and the old places match those WriteDir gave.
    for (int r = 0; r < 20; r += 1 + static_cast<int>(random() % 3))
      changes.push_back(
          Record(r, std::string(1, static_cast<char>('A' + r)) + ".ZIP", 10 * r, 10, 500 + r, 10));
    changes.push_back(forge::Store());
    // The store has 900 bytes, so the first three rounds cut it to 700. In the last round the
    // journal expects 950, and the store must keep its length.
    changes.push_back(forge::SetLength(round == 3 ? 950 : 700, round == 3 ? 950 : 900));
    // A write at 800 after the cut to 700 makes the store grow again to 812 bytes, with a gap from
    // 700 to 799 that the view must show as the replay leaves it.
    if (round == 2) changes.push_back(forge::Write(800, "PAST THE CUT"));
    board::WriteFile(dir_ / "DATA/QFX-REDO.JNL", forge::Journal(changes));
    board::WriteFile(dir_ / "DATA/FBASES.DAT", "catalogue");
    // Taken before the view is used, so the comparison after reading proves that showing the
    // changes did not make them.
    board::Snapshot before = board::TakeSnapshot(dir_.path());

    std::unique_ptr<File> journal;
    ASSERT_EQ(disk_.Open(JournalPath(settings_), OpenMode::kRead, &journal), 0);
    JournalReading reading = ReadJournal(*journal, JournalPath(settings_));
    ASSERT_EQ(reading.state, JournalReading::State::kWhole) << reading.refusal;
    JournalView view(disk_);
    view.Show(settings_, std::move(journal), JournalPath(settings_), reading.plan);
    auto read_whole = [&](const std::string& path, size_t piece) {
      std::unique_ptr<File> file;
      // Opening for writing must succeed even here; the refusal comes from Write below.
      EXPECT_EQ(view.Open(path, OpenMode::kReadWrite, &file), 0);
      int64_t size = 0;
      EXPECT_EQ(file->Size(&size), 0);
      std::string bytes;
      std::string buffer(piece, '\0');
      for (int64_t at = 0; at < size;) {
        size_t done = 0;
        EXPECT_EQ(file->Read(at, buffer.data(), piece, &done), 0);
        // A read that gives nothing ends the loop, which would otherwise go on for ever when Size
        // promises more than Read delivers.
        if (done == 0) break;
        bytes.append(buffer, 0, done);
        at += static_cast<int64_t>(done);
      }
      // The journal changes neither of these two files, so the refusal of writes is not asked of
      // them.
      if (path != "DIRS\\B.DIR" && path != "DATA\\FBASES.DAT") {
        EXPECT_EQ(file->Write(0, "x", 1), 5);
      }
      file->Close();
      return bytes;
    };
    std::vector<std::string> paths = {"DATA\\VERBOSE.DAT", "DIRS\\A.DIR", "DIRS\\LINK.DIR",
                                      "DIRS\\B.DIR", "DATA\\FBASES.DAT"};
    std::map<std::string, std::vector<std::string>> shown;
    for (const std::string& path : paths) {
      // One piece is larger than a whole file, one is much smaller than a record, and 151 moves
      // one byte further into the 150-byte records with each read, so changes are cut at shifting
      // places.
      for (size_t piece : {size_t{1} << 16, size_t{7}, size_t{151}})
        shown[path].push_back(read_whole(path, piece));
    }
    EXPECT_EQ(board::ChangedFiles(before, board::TakeSnapshot(dir_.path())), "");
    // The replay must follow the reading, since it changes the files the view was reading. What
    // was shown before is then compared with what is on disk.
    Apply();
    for (const std::string& path : paths) {
      std::string native = path;
      std::replace(native.begin(), native.end(), '\\', '/');
      for (const std::string& bytes : shown[path])
        EXPECT_EQ(bytes, board::ReadFile(dir_ / native)) << path;
    }
  }
}

}  // namespace
}  // namespace qfx
