/*
 * Drives DirFile, which finds, reads and writes 150-byte file records by slot, over files built
 * from raw bytes in a scratch directory. A typical test makes the bytes, opens a DirFile on them,
 * searches or writes through it, closes it and compares what is on disk. Searches are also held
 * against ReferenceSlot, a plain scan of the same bytes. Where failures matter, a FaultyDisk in
 * front of the real disk makes a chosen operation fail, and the tests check the code of the
 * RunError and what the file or the pass then holds.
 */
#include "store/dir_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>

#include "platform/dos_error.h"
#include "platform/interrupt.h"
#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "store/text.h"
#include "support/board_builder.h"
#include "support/entry_values.h"
#include "support/faulty_disk.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

// A raw record whose name field holds `length` and `chars` as stored.
std::string RawRecord(uint8_t length, const std::string& chars, uint8_t fill = 0) {
  // Starts from a valid record and overwrites the 13 bytes of its name field, so a length that
  // disagrees with the characters can be stored. The fill goes into the downloads, which keeps
  // records of the same name apart.
  FileEntry entry = board::MakeEntry("X", 1000);
  entry.downloads = fill;
  std::string bytes = board::EntryBytes(entry);
  bytes[0] = static_cast<char>(length);
  // Positions past the characters given become zero, so a length above theirs makes those zeros
  // part of the name, and A stored with length 3 is no match for A.
  for (size_t i = 0; i < 12; ++i) bytes[1 + i] = i < chars.size() ? chars[i] : '\0';
  return bytes;
}

std::string Named(const std::string& name) {
  return board::EntryBytes(board::MakeEntry(name, 1000));
}

// The search as the directory file's format defines it, read straight from
// the bytes on disk.
int32_t ReferenceSlot(const std::string& bytes, const std::string& name) {
  int32_t count = static_cast<int32_t>(bytes.size() / FileEntry::kSize);
  int32_t n = 0;
  std::string current;
  // The name must be upper case, since the stored one is folded before the comparison, and not
  // empty, since current starts out empty and would match before a record is read. The count n is
  // raised after each decode, so it stands one past the match: with X, DUP, DUP and the name DUP
  // the loop ends at n = 2 and slot 1 is returned.
  while (n < count && current != name) {
    const auto* record =
        reinterpret_cast<const uint8_t*>(bytes.data()) + static_cast<size_t>(n) * FileEntry::kSize;
    current = UpperCase(DecodeText(record, FileEntry::kNameRoom));
    ++n;
  }
  return current == name ? n - 1 : count;
}

class DirFileTest : public ::testing::Test {
 protected:
  std::string Make(const std::string& bytes) {
    std::string path = dir_ / "GAMES.DIR";
    board::WriteFile(path, bytes);
    return path;
  }
  std::string Bytes() { return board::ReadFile(dir_ / "GAMES.DIR"); }

  ScratchDir dir_;
  RealDisk disk_;
};

TEST_F(DirFileTest, DirFilePathIsAPlainPrefix) {
  HostSettings settings;
  settings.dir_path = "C:\\QF\\DIRS\\";
  EXPECT_EQ(DirFilePath(settings, "GAMES"), "C:\\QF\\DIRS\\GAMES.DIR");
  // The area name is cut to eight characters before the extension goes on.
  EXPECT_EQ(DirFilePath(settings, "VERYLONGNAME"), "C:\\QF\\DIRS\\VERYLONG.DIR");
  settings.dir_path = "";
  EXPECT_EQ(DirFilePath(settings, "A"), "A.DIR");
  settings.dir_path = std::string(250, 'p');
  EXPECT_EQ(DirFilePath(settings, "GAMES"), std::string(250, 'p') + "GAMES");  // cut at 255
}

TEST_F(DirFileTest, EmptyFile) {
  DirFile file(disk_, Make(""));
  EXPECT_EQ(file.EntryCount(), 0);
  // A name that isn't found gives the record count, which is the slot an append goes to; here that
  // is 0.
  EXPECT_EQ(file.FindEntrySlot("NEW.ZIP"), 0);
  EXPECT_EQ(ForEachEntry(file, [](FileEntry&, int32_t) { ADD_FAILURE(); }), 0);
  file.WriteEntry(0, board::MakeEntry("NEW.ZIP", 5));
  EXPECT_EQ(file.EntryCount(), 1);
  file.Close();
  EXPECT_EQ(Bytes(),
            Named("NEW.ZIP").substr(0, 0) + board::EntryBytes(board::MakeEntry("NEW.ZIP", 5)));
}

TEST_F(DirFileTest, AFragmentIsNoRecordAndAnAppendGoesOverIt) {
  std::string first = Named("ONE.ZIP");
  // Ten stray bytes follow the one whole record. The append at slot 1 begins at byte 150, on top
  // of them, so the file ends at 300 bytes and not 310.
  DirFile file(disk_, Make(first + std::string(10, '\x77')));
  EXPECT_EQ(file.EntryCount(), 1);
  EXPECT_EQ(file.FindEntrySlot("TWO.ZIP"), 1);
  EXPECT_EQ(ForEachEntry(file, [](FileEntry&, int32_t) {}), 1);
  file.WriteEntry(1, board::MakeEntry("TWO.ZIP", 5));
  EXPECT_EQ(file.EntryCount(), 2);
  file.Close();
  std::string bytes = Bytes();
  ASSERT_EQ(bytes.size(), 300u);
  EXPECT_EQ(bytes.substr(0, 150), first);
  EXPECT_EQ(bytes.substr(150), board::EntryBytes(board::MakeEntry("TWO.ZIP", 5)));
}

TEST_F(DirFileTest, ReadAndWriteAtRecordOffsets) {
  std::string bytes = Named("A") + Named("B") + Named("C");
  DirFile file(disk_, Make(bytes));
  EXPECT_EQ(ReadEntry(file, 1).name, "B");
  FileEntry b = ReadEntry(file, 1);
  b.downloads = 99;
  file.WriteEntry(1, b);
  // The rewritten record reads back as written, through any read-ahead.
  EXPECT_EQ(ReadEntry(file, 1).downloads, 99);
  EXPECT_EQ(ReadEntry(file, 2).name, "C");
  file.Close();
  FileEntry expected = board::MakeEntry("B", 1000);
  expected.downloads = 99;
  EXPECT_EQ(Bytes(), Named("A") + board::EntryBytes(expected) + Named("C"));
}

TEST_F(DirFileTest, SearchCases) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string search;
    int32_t slot;
  } cases[] = {
      {"lower-case stored name", Named("a.zip") + Named("doom.zip"), "DOOM.ZIP", 1},
      {"mixed case", Named("Doom.Zip"), "DOOM.ZIP", 0},
      {"duplicates: the first wins", Named("X") + Named("DUP") + Named("DUP"), "DUP", 1},
      {"length above 12 compares the first 12", RawRecord(20, "ABCDEFGHIJKL"), "ABCDEFGHIJKL", 0},
      {"length 255", RawRecord(255, "abcdefghijkl"), "ABCDEFGHIJKL", 0},
      {"shorter stored name", RawRecord(3, "ABCDEFGHIJKL"), "ABC", 0},
      {"prefix is no match", Named("ABC"), "AB", 1},
      {"empty stored name", RawRecord(0, "ABC") + Named("ABC"), "ABC", 1},
      {"only a-z folded", Named("\xe9t\xe9.zip"), "\xe9T\xe9.ZIP", 0},
      {"not found appends", Named("A") + Named("B"), "C", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DirFile file(disk_, Make(c.bytes));
    EXPECT_EQ(file.FindEntrySlot(c.search), c.slot);
    // Holds the plain scan to the same hand-written slots, because the random test below takes its
    // answers from that scan.
    EXPECT_EQ(ReferenceSlot(c.bytes, c.search), c.slot);
    // A second search gives the same, and the search writes nothing.
    EXPECT_EQ(file.FindEntrySlot(c.search), c.slot);
    file.Close();
    EXPECT_EQ(Bytes(), c.bytes);
  }
}

TEST_F(DirFileTest, ImportOverALowerCaseNameStoresUpperCase) {
  FileEntry old = board::MakeEntry("doom.zip", 1);
  // Gives the old record reserved bytes and flags of its own, so that a write which kept them
  // instead of replacing the whole record would show.
  old.reserved = {9, 9, 9, 9, 9};
  old.flags = FlagSet(0xC1);
  DirFile file(disk_, Make(board::EntryBytes(old) + Named("doom.zip")));
  int32_t slot = file.FindEntrySlot("DOOM.ZIP");
  ASSERT_EQ(slot, 0);
  FileEntry fresh = board::MakeEntry("DOOM.ZIP", 2);
  file.WriteEntry(slot, fresh);
  file.Close();
  // The new record replaces the old one whole; the second stays.
  EXPECT_EQ(Bytes(), board::EntryBytes(fresh) + Named("doom.zip"));
}

TEST_F(DirFileTest, AnAppendedNameIsFoundAgain) {
  DirFile file(disk_, Make(Named("A") + Named("B")));
  // This miss has read through to the end, so whatever the search remembers must take in the
  // record appended next; otherwise NEW would be missed again.
  EXPECT_EQ(file.FindEntrySlot("NEW"), 2);
  file.WriteEntry(2, board::MakeEntry("NEW", 1));
  EXPECT_EQ(file.FindEntrySlot("NEW"), 2);
  EXPECT_EQ(file.FindEntrySlot("B"), 1);
  EXPECT_EQ(file.FindEntrySlot("OTHER"), 3);
  file.Close();
}

TEST_F(DirFileTest, ARenamedRecordIsSearchedByItsNewName) {
  DirFile file(disk_, Make(Named("A") + Named("B") + Named("C") + Named("B")));
  EXPECT_EQ(file.FindEntrySlot("C"), 2);  // the search has seen A, B and C
  FileEntry renamed = ReadEntry(file, 1);
  renamed.name = "Z";
  file.WriteEntry(1, renamed);
  // Slot 1 no longer holds B, so the later duplicate at slot 3 is now the first match.
  EXPECT_EQ(file.FindEntrySlot("B"), 3);
  EXPECT_EQ(file.FindEntrySlot("Z"), 1);
  renamed = ReadEntry(file, 0);
  // The lower-case c folds to C and sits before the C at slot 2, so the answer must move from 2 to
  // 0.
  renamed.name = "c";
  file.WriteEntry(0, renamed);
  EXPECT_EQ(file.FindEntrySlot("C"), 0);
  file.Close();
}

TEST_F(DirFileTest, IndexMatchesTheDefinedSearch) {
  // Random files and random runs of searches, rewrites and appends; after
  // every step the search must give what the plain algorithm gives on the
  // bytes then on disk.
  const std::vector<std::string> names = {
      "A", "a", "B", "b.zip", "B.ZIP", "C", "LONGERNAME.ZIP", "longername.zi", "LONGERNAME.Z", "D"};
  std::mt19937 random(2024);
  for (int round = 0; round < 150; ++round) {
    std::string bytes;
    int records = static_cast<int>(random() % 12);
    for (int i = 0; i < records; ++i) {
      const std::string& name = names[random() % names.size()];
      // One record in five or so gets a length up to 249 above its name's. The cast keeps the low
      // eight bits, so 14 + 249 = 263 is stored as 7 and short lengths come up too.
      uint8_t length = random() % 5 == 0 ? static_cast<uint8_t>(name.size() + random() % 250)
                                         : static_cast<uint8_t>(name.size());
      bytes += RawRecord(length, name, static_cast<uint8_t>(i));
    }
    if (random() % 3 == 0) bytes += std::string(random() % 150, '\x55');
    DirFile file(disk_, Make(bytes));
    for (int step = 0; step < 40; ++step) {
      // Read from disk at each step, not from DirFile, so a write that hadn't reached the file by
      // the next step would show as a difference.
      std::string on_disk = Bytes();
      int32_t count = static_cast<int32_t>(on_disk.size() / FileEntry::kSize);
      ASSERT_EQ(file.EntryCount(), count);
      // Stored names have room for 12 characters, so LONGERNAME.ZIP, longername.zi and
      // LONGERNAME.Z all become the search LONGERNAME.Z and act as duplicates of one another.
      std::string search = UpperCase(Cut(names[random() % names.size()], 12));
      switch (random() % 4) {
        case 0: {  // a search
          ASSERT_EQ(file.FindEntrySlot(search), ReferenceSlot(on_disk, search))
              << "round " << round << " step " << step;
          break;
        }
        case 1: {  // the import: search, then write there
          int32_t slot = file.FindEntrySlot(search);
          ASSERT_EQ(slot, ReferenceSlot(on_disk, search)) << "round " << round << " step " << step;
          file.WriteEntry(slot, board::MakeEntry(search, step));
          break;
        }
        case 2: {  // a rewrite of any record, perhaps under another name
          if (count == 0) break;
          int32_t n = static_cast<int32_t>(random() % static_cast<uint32_t>(count));
          FileEntry entry = ReadEntry(file, n);
          // Decoding and encoding again must give back the same 150 bytes, even where the stored
          // name length is above 12.
          ASSERT_EQ(board::EntryBytes(entry),
                    on_disk.substr(static_cast<size_t>(n) * FileEntry::kSize, FileEntry::kSize));
          if (random() % 2) entry.name = names[random() % names.size()];
          entry.downloads = step;
          file.WriteEntry(n, entry);
          break;
        }
        case 3: {  // an append
          file.WriteEntry(count, board::MakeEntry(names[random() % names.size()], step));
          break;
        }
      }
    }
    file.Close();
  }
}

TEST_F(DirFileTest, MoreThan32767Records) {
  // Past the range of a signed 16-bit number, whose largest value is 32,767: slot 32768 is the
  // first that would go wrong if a slot or count were kept in one.
  constexpr int32_t kRecords = 40000;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(kRecords + 1) * FileEntry::kSize);
  for (int32_t i = 0; i < kRecords; ++i) bytes += Named("F" + std::to_string(i));
  DirFile file(disk_, Make(bytes));
  EXPECT_EQ(file.EntryCount(), kRecords);
  EXPECT_EQ(file.FindEntrySlot("F39999"), 39999);
  EXPECT_EQ(file.FindEntrySlot("F32768"), 32768);
  EXPECT_EQ(file.FindEntrySlot("MISSING"), kRecords);
  file.WriteEntry(kRecords, board::MakeEntry("MISSING", 1));
  EXPECT_EQ(file.FindEntrySlot("MISSING"), kRecords);
  int32_t seen = 0;
  EXPECT_EQ(ForEachEntry(file,
                         [&](FileEntry& entry, int32_t n) {
                           if (n < kRecords) {
                             EXPECT_EQ(entry.name, "F" + std::to_string(n));
                           }
                           ++seen;
                         }),
            kRecords + 1);
  EXPECT_EQ(seen, kRecords + 1);
  FileEntry last = ReadEntry(file, 39000);
  last.downloads = 7;
  file.WriteEntry(39000, last);
  file.Close();
  EXPECT_EQ(Bytes().substr(39000u * FileEntry::kSize, FileEntry::kSize), board::EntryBytes(last));
}

TEST_F(DirFileTest, TheEndIsReadAgainAfterTheBoardAppendsAndRecordsBeforeItStay) {
  // The board appends without our lock: a search that reached the end
  // must see the record it added, over a fragment or not, and the records
  // read before it must still be served as they are.
  for (size_t fragment : {0, 40}) {
    SCOPED_TRACE(fragment);
    // With a fragment of 40, the bytes from 300 to 339 are 0x55 when the first search reads the
    // end; the board's record C then lies over them.
    std::string path = Make(Named("A") + Named("B") + std::string(fragment, '\x55'));
    DirFile file(disk_, path);
    EXPECT_EQ(file.FindEntrySlot("NEW"), 2);
    // Goes round the DirFile, as the board would, so nothing tells it that the file has grown from
    // two records to three.
    board::WriteFile(path, Named("A") + Named("B") + Named("C"));
    EXPECT_TRUE(file.HasEntry(2));
    EXPECT_EQ(file.FindEntrySlot("C"), 2);
    EXPECT_EQ(file.FindEntrySlot("NEW"), 3);
    FileEntry entry;
    file.ReadEntry(0, &entry);
    EXPECT_EQ(entry.name, "A");
    file.WriteEntry(1, board::MakeEntry("B", 7));
    file.WriteEntry(3, board::MakeEntry("NEW", 9));
    file.Close();
    EXPECT_EQ(Bytes(), Named("A") + board::EntryBytes(board::MakeEntry("B", 7)) + Named("C") +
                           board::EntryBytes(board::MakeEntry("NEW", 9)));
  }
}

TEST_F(DirFileTest, ForEachEntryMeasuresTheCountBeforeEveryRecord) {
  DirFile file(disk_, Make(Named("A") + Named("B")));
  std::vector<std::string> seen;
  // The first callback appends a third record. A pass that measured the count once at the start
  // would end at 2 and not see C.
  int32_t gone = ForEachEntry(file, [&](FileEntry& entry, int32_t n) {
    seen.push_back(entry.name);
    if (n == 0) file.WriteEntry(2, board::MakeEntry("C", 1));  // grows during the pass
  });
  EXPECT_EQ(gone, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
  file.Close();
}

TEST_F(DirFileTest, OpenFailures) {
  struct Case {
    const char* name;
    std::function<std::string()> make;
    int code;
  } cases[] = {
      {"missing file", [&] { return dir_ / "NONE.DIR"; }, 2},
      {"missing directory", [&] { return dir_ / "NODIR/GAMES.DIR"; }, 3},
      {"read-only",
       [&] {
         std::string path = Make(Named("A"));
         ::chmod(path.c_str(), 0444);
         return path;
       },
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.make();
    try {
      DirFile file(disk_, path);
      ADD_FAILURE() << "opened";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_EQ(error.place(), "open " + path);
    }
  }
}

TEST_F(DirFileTest, ReadAndWriteFaultsEndTheRun) {
  std::string bytes = Named("A") + Named("B") + Named("C");
  struct Case {
    const char* name;
    DiskOp op;
    Fault fault;
    int code;
  } cases[] = {
      {"failed read", DiskOp::kRead, Fault::Of(FaultKind::kReadError), 100},
      {"failed positioning before a read", DiskOp::kRead, Fault::Of(FaultKind::kSeekError), 100},
      {"failed write", DiskOp::kWrite, Fault::Of(FaultKind::kWriteError), 101},
      {"short write", DiskOp::kWrite, Fault::Of(FaultKind::kShortWrite), 101},
      {"failed positioning before a write", DiskOp::kWrite, Fault::Of(FaultKind::kSeekError), 101},
      {"failed size", DiskOp::kSize, Fault::Of(FaultKind::kSizeError), 100},
      {"failed close", DiskOp::kClose, Fault::Of(FaultKind::kCloseError), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Make(bytes);
    FaultyDisk disk(disk_);
    // The first operation of its kind fails. A failed positioning carries the code of the transfer
    // it came before: 100 for a read, 101 for a write.
    disk.FailNth(c.op, "GAMES.DIR", 1, c.fault);
    int code = 0;
    std::vector<std::string> names;
    try {
      DirFile file(disk, path);
      ForEachEntry(file, [&](FileEntry& entry, int32_t n) {
        names.push_back(entry.name);
        entry.downloads = 5;
        file.WriteEntry(n, entry);
      });
      file.Close();
    } catch (const RunError& error) {
      code = error.code();
    }
    EXPECT_TRUE(disk.fired());
    EXPECT_EQ(code, c.code) << disk.LogText();
    // Whatever was read before the failure was read whole.
    for (const std::string& name : names)
      EXPECT_TRUE(name == "A" || name == "B" || name == "C") << name;
  }
}

// Records of a pass written in runs (three read-aheads of them, every
// 50th left alone): whichever write fails, and however much of it landed,
// the file ends as if the first record of that run had failed on its own:
// every record before it rewritten, it and every later one as they were.
class RunWritesTest : public DirFileTest {
 protected:
  static constexpr int kRecords = 300;
  // Records 49, 99 and so on up to 299 are left alone, six of the 300, so that a run has gaps to
  // break at.
  static bool Changed(int n) { return n % 50 != 49; }
  static std::string Records(bool refreshed) {
    std::string bytes;
    for (int n = 0; n < kRecords; ++n) {
      FileEntry entry = board::MakeEntry("F" + std::to_string(n), 1000 + n);
      entry.downloads = refreshed && Changed(n) ? 0 : 100 + n;
      bytes += board::EntryBytes(entry);
    }
    return bytes;
  }
  // Runs the pass over a fresh file; the error number it ended with, 0 if none.
  int Pass(DiskInterface& disk) {
    try {
      DirFile file(disk, Make(Records(false)));
      ForEachEntry(file, [&](FileEntry& entry, int32_t n) {
        if (!Changed(n)) return;
        entry.downloads = 0;
        file.WriteEntryInRun(n, entry);
      });
      // A record held back may be written only here, after its callback has returned, so both
      // calls stay inside the try.
      file.SyncWritten();
      file.Close();
    } catch (const RunError& error) {
      return error.code();
    }
    return 0;
  }
};

TEST_F(RunWritesTest, AFailedRunLeavesTheFileAsIfItsFirstRecordHadFailed) {
  // A pass without faults comes first: it shows where each write starts, and those offsets are
  // what the faulty passes are checked against. This holds because a pass makes the same writes up
  // to the one that fails.
  FaultyDisk counting(disk_);
  ASSERT_EQ(Pass(counting), 0);
  EXPECT_EQ(Bytes(), Records(true));
  std::vector<int64_t> starts = counting.WriteOffsetsIn("GAMES.DIR");
  // Fewer writes than records, none beginning at a record left alone.
  EXPECT_LT(starts.size(), 20u);
  for (int64_t offset : starts) EXPECT_TRUE(Changed(static_cast<int>(offset / FileEntry::kSize)));

  // The last three let part of a run land before the failure: half a record, five whole records,
  // or seven records and ten bytes.
  std::vector<Fault> faults = {Fault::Of(FaultKind::kWriteError),
                               Fault::Of(FaultKind::kShortWrite),
                               Fault::Of(FaultKind::kSeekError),
                               {FaultKind::kShortWrite, 0, size_t{75}},
                               {FaultKind::kShortWrite, 0, size_t{5 * FileEntry::kSize}},
                               {FaultKind::kShortWrite, 0, size_t{7 * FileEntry::kSize + 10}}};
  std::string before = Records(false);
  std::string after = Records(true);
  for (size_t nth = 1; nth <= starts.size(); ++nth) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE("write " + std::to_string(nth) + ", fault " +
                   std::to_string(static_cast<int>(fault.kind)));
      FaultyDisk disk(disk_);
      disk.FailNth(DiskOp::kWrite, "GAMES.DIR", static_cast<int>(nth), fault);
      EXPECT_EQ(Pass(disk), 101);
      EXPECT_TRUE(disk.fired());
      size_t failed_at = static_cast<size_t>(starts[nth - 1]);
      // Whatever landed of the failed run must be undone: if it began at record 50 and five
      // records reached the disk, 50 to 54 must hold their old bytes again, and the records before
      // 50 what the pass gave them.
      EXPECT_EQ(Bytes(), after.substr(0, failed_at) + before.substr(failed_at));
    }
  }
}

// However the pass ends, by a failure, a signal or the end of the file,
// what it wrote before is on disk when it is over.
TEST_F(RunWritesTest, RecordsHeldBackAreWrittenHoweverThePassEnds) {
  struct Case {
    const char* name;
    int last;  // the last record the pass writes
    std::function<void(int)> after_record;
  } cases[] = {
      {"a failure in the pass", 199,
       [](int n) {
         if (n == 200) throw RunError(kReadFault, "read", "ELSEWHERE");
       }},
      {"a signal", 200,
       [](int n) {
         if (n == 200) NoteInterrupt(SIGTERM);
       }},
      {"the end", kRecords - 1, [](int) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Make(Records(false));
    bool interrupted = false;
    try {
      DirFile file(disk_, path);
      ForEachEntry(file, [&](FileEntry& entry, int32_t n) {
        // Runs before record 200 is changed. The failure leaves at once, so 199 is the last record
        // written; the signal is merely noted, record 200 is still written, and the pass stops
        // after it.
        if (n == 200) c.after_record(n);
        entry.downloads = 0;
        file.WriteEntryInRun(n, entry);
      });
      // Neither synced nor closed, as a pass cut short is left.
    } catch (const RunError&) {
    } catch (const RunInterrupted&) {
      interrupted = true;
    }
    // Takes back the noted signal, which would otherwise still stand when the next case runs.
    NoteInterrupt(0);
    // DirFile went out of scope with the try block, so whatever it still held must be on disk by
    // now.
    std::string bytes = Bytes();
    for (int n = 0; n < kRecords; ++n) {
      FileEntry entry = DecodeFileEntry(reinterpret_cast<const uint8_t*>(bytes.data()) +
                                        static_cast<size_t>(n) * FileEntry::kSize);
      EXPECT_EQ(entry.downloads, n <= c.last ? 0 : 100 + n) << n;
    }
    EXPECT_EQ(interrupted, std::string(c.name) == "a signal");
  }
}

TEST_F(DirFileTest, AShortReadAheadIsReadAgainNeverServedHalf) {
  // A read that comes up short looks like the end of the file to the
  // read-ahead; the records must then be read again, whole.
  std::string bytes;
  for (int i = 0; i < 5; ++i) {
    FileEntry entry = board::MakeEntry("F" + std::to_string(i), 1000 + i);
    entry.downloads = 100 + i;
    // Name, size, downloads and the last reserved byte differ from record to record, so a record
    // pieced together from two reads would show.
    entry.reserved = {1, 2, 3, 4, static_cast<uint8_t>(i)};
    bytes += board::EntryBytes(entry);
  }
  // The file is 750 bytes long. The sizes kept fall inside a record, on a record's edge, one byte
  // to either side of it, and one byte short of the end.
  for (size_t keep : {0, 1, 75, 149, 150, 151, 300, 749}) {
    SCOPED_TRACE(keep);
    // A pass over five records may take fewer than three reads, so a later fault can go unmet, and
    // the whole file must then come back.
    for (int nth = 1; nth <= 3; ++nth) {
      std::string path = Make(bytes);
      FaultyDisk disk(disk_);
      disk.FailNth(DiskOp::kRead, "GAMES.DIR", nth, Fault{FaultKind::kShortRead, 0, keep});
      std::string read_back;
      int code = 0;
      try {
        DirFile file(disk, path);
        ForEachEntry(file,
                     [&](FileEntry& entry, int32_t) { read_back += board::EntryBytes(entry); });
        file.Close();
      } catch (const RunError& error) {
        code = error.code();
      }
      // Two endings are right: a failure with code 100 after a run of correct records from the
      // start, or all five records unharmed.
      if (code != 0) {
        EXPECT_EQ(code, 100);
        EXPECT_TRUE(read_back == bytes.substr(0, read_back.size()));
      } else {
        EXPECT_TRUE(read_back == bytes) << disk.LogText();
      }
    }
  }
}

}  // namespace
}  // namespace qfx
