/*
 * Checks the path of a description text: DosTextReader feeds ComposeVerboseText, AppendVerboseText
 * puts the result at the end of VERBOSE.DAT, and the returned offset and length lead
 * ReadVerboseLines back to the lines. The fixture plants a small store in a scratch directory and
 * turns thrown RunErrors into codes. FaultyDisk stands between the store and the real disk where a
 * test counts operations or makes one fail. A store keeps its file open between reads until
 * EndReading, which the tests on open and close counts rely on.
 */
#include "store/verbose_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "support/board_builder.h"
#include "support/faulty_disk.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

using Lines = std::vector<std::string>;

// The reader gets only a view of diz, which stays alive until the composed text is returned.
VerboseText Compose(const std::string& diz) {
  DosTextReader reader{std::string_view(diz)};
  return ComposeVerboseText(reader);
}

class VerboseStoreTest : public ::testing::Test {
 protected:
  VerboseStoreTest() {
    dir_.MakeDir("DATA");
    // The prefix is written with backslashes while StorePath uses slashes; both have to lead to
    // the same file.
    settings_.data_path = dir_.path() + "\\DATA\\";
    // These are nine bytes, so a first append lands at offset 9.
    board::WriteFile(StorePath(), "OLD TEXT\r");
  }

  std::string StorePath() const { return dir_ / "DATA/VERBOSE.DAT"; }
  std::string Store() const { return board::ReadFile(StorePath()); }

  // Uses a new store for each call, so nothing read ahead by an earlier call can hide what the
  // file holds now.
  Lines Read(DiskInterface& disk, int32_t offset, uint16_t length) {
    VerboseStore store(disk, settings_);
    Lines lines;
    // The callback gets a view, so each line is copied into a string of its own.
    store.ReadVerboseLines(offset, length,
                           [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
  }
  Lines Read(int32_t offset, uint16_t length) { return Read(real_, offset, length); }

  // The code a run ends with, 0 if none.
  template <typename F>
  static int RunErrorOf(F&& f, std::string* place = nullptr) {
    // The place is written only when a RunError arrives; after a clean run the caller's string is
    // unchanged. Other exceptions pass through and fail the test.
    try {
      f();
    } catch (const RunError& error) {
      if (place) *place = error.place();
      return error.code();
    }
    return 0;
  }

  ScratchDir dir_;
  RealDisk real_;
  HostSettings settings_;
};

TEST_F(VerboseStoreTest, AppendsAndReadsBack) {
  // A line is cut at 60 characters, so the 15 letters b must vanish from both the stored bytes and
  // the lines read back.
  const std::string l75 = std::string(60, 'a') + std::string(15, 'b');
  // The length is the number of stored bytes, less one when the last stored line is empty.
  // "AB\rCD\r\r" takes 7 bytes but is recorded as 6, and a lone "\r" is recorded as 0. Reading
  // therefore does not give back the trailing empty lines.
  struct Case {
    const char* name;
    std::string diz;
    std::string stored;  // bytes appended
    uint16_t length;
    Lines lines;
  } cases[] = {
      {"two lines", "AB\r\nCD\r\n", "AB\rCD\r", 6, {"AB", "CD"}},
      {"one more empty line", "AB\r\nCD\r\n\r\n", "AB\rCD\r\r", 6, {"AB", "CD"}},
      {"two more empty lines", "AB\r\nCD\r\n\r\n\r\n", "AB\rCD\r\r\r", 7, {"AB", "CD"}},
      {"empty line inside", "AB\r\n\r\nCD\r\n", "AB\r\rCD\r", 7, {"AB", "", "CD"}},
      {"75 characters", l75 + "\r\n", std::string(60, 'a') + "\r", 61, {std::string(60, 'a')}},
      {"empty", "", "", 0, {}},
      {"Ctrl-Z first",
       "\x1a"
       "AB\r\n",
       "",
       0,
       {}},
      {"Ctrl-Z later",
       "AB\r\nC\x1a"
       "D\r\n",
       "AB\rC\r",
       5,
       {"AB", "C"}},
      {"line feeds without carriage returns",
       "one\ntwo\nthree\n",
       "one\ntwo\nthree\n\r",
       15,
       {"one\ntwo\nthree\n"}},
      {"LF-only long text",
       std::string(70, '\n'),
       std::string(60, '\n') + "\r",
       61,
       {std::string(60, '\n')}},
      {"no final line end", "AB\r\nCD", "AB\rCD\r", 6, {"AB", "CD"}},
      {"only an empty line", "\r\n", "\r", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The store is reset for each case, which keeps the expected offset at 9.
    board::WriteFile(StorePath(), "OLD TEXT\r");
    VerboseText text = Compose(c.diz);
    EXPECT_EQ(text.bytes, c.stored);
    EXPECT_EQ(text.length, c.length);
    VerboseStore store(real_, settings_);
    VerbosePlace place = store.AppendVerboseText(text);
    EXPECT_EQ(place.offset, 9);  // the store's length before
    EXPECT_EQ(place.length, c.length);
    EXPECT_EQ(Store(), "OLD TEXT\r" + c.stored);
    EXPECT_EQ(Read(place.offset, place.length), c.lines);
  }
}

TEST_F(VerboseStoreTest, AppendsFromAFile) {
  board::WriteFile(dir_ / "FILE_ID.DIZ", "First line\r\nSecond\r\n");
  CheckedFile diz(real_, dir_ / "FILE_ID.DIZ", OpenMode::kRead);
  DosTextReader reader(diz);
  VerboseText text = ComposeVerboseText(reader);
  // The composed text holds its own bytes, so the source can be closed before anything is
  // appended.
  diz.Close();
  VerboseStore store(real_, settings_);
  VerbosePlace first = store.AppendVerboseText(text);
  VerbosePlace second = store.AppendVerboseText(text);
  EXPECT_EQ(first.offset, 9);
  // "First line\r" takes 11 bytes and "Second\r" takes 7, so the second copy starts 18 bytes after
  // the first.
  EXPECT_EQ(second.offset, 9 + 18);
  EXPECT_EQ(Read(second.offset, second.length), (Lines{"First line", "Second"}));
  EXPECT_EQ(Read(0, 9), Lines{"OLD TEXT"});
}

TEST_F(VerboseStoreTest, ReaderRules) {
  std::string store = "AB\rCD";              // another writer's text without a final CR
  store += std::string(300, 'x') + "\rY\r";  // a line above 255
  board::WriteFile(StorePath(), store);
  // The 300 letters x start at offset 5, their carriage return is at 305 and Y is at 306. Since
  // the last byte of a range is not examined, length 302 stops after the carriage return, and 303
  // is the first length that reaches Y.
  struct Case {
    int32_t offset;
    uint16_t length;
    Lines lines;
  } cases[] = {
      {0, 5, {"AB", "C"}},  // the last byte is never examined
      {0, 3, {"AB"}},
      {0, 1, {}},
      {0, 0, {}},
      {2, 1, {}},
      {2, 2, {""}},                       // a lone carriage return is an empty line
      {5, 301, {std::string(255, 'x')}},  // cut at 255, the rest dropped
      {5, 302, {std::string(255, 'x')}},
      {5, 303, {std::string(255, 'x'), "Y"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.offset, c.length), c.lines) << c.offset << "," << c.length;
  }
}

TEST_F(VerboseStoreTest, NoTextOpensNoFile) {
  // No fault is planted; the wrapper is here to count the operations that reach the disk.
  FaultyDisk disk(real_);
  EXPECT_EQ(Read(disk, -1, 100), Lines{});
  EXPECT_EQ(disk.count(), 0);
  ::unlink(StorePath().c_str());
  // With the store unlinked, an attempt to open it would also end in an error.
  EXPECT_EQ(Read(disk, -1, 0), Lines{});
  EXPECT_EQ(disk.count(), 0);
}

TEST_F(VerboseStoreTest, ATextIsReadWholeBeforeItsFirstLineAndTheStoreStaysOpenForThePass) {
  board::WriteFile(StorePath(), "A\rB\rC\r");
  FaultyDisk disk(real_);
  std::vector<DiskOp> last_ops;
  VerboseStore store(disk, settings_);
  // Notes the newest disk operation at the moment a line is delivered. A read there shows that the
  // text was fetched beforehand and that no close came in between.
  auto note = [&](std::string_view) { last_ops.push_back(disk.log().back().op); };
  store.ReadVerboseLines(0, 4, note);
  store.ReadVerboseLines(4, 2, note);
  // There is one entry for each line: A and B from the first call, C from the second.
  EXPECT_EQ(last_ops, (std::vector<DiskOp>{DiskOp::kRead, DiskOp::kRead, DiskOp::kRead}));
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen, "VERBOSE.DAT"), 1);
  EXPECT_EQ(disk.CountOf(DiskOp::kRead, "VERBOSE.DAT"), 1);  // one read-ahead serves both
  EXPECT_EQ(disk.CountOf(DiskOp::kClose, "VERBOSE.DAT"), 0);
  store.EndReading();
  EXPECT_EQ(disk.CountOf(DiskOp::kClose, "VERBOSE.DAT"), 1);
  // Reading after EndReading is allowed and opens the file again.
  store.ReadVerboseLines(0, 2, note);
  EXPECT_EQ(disk.CountOf(DiskOp::kOpen, "VERBOSE.DAT"), 2);
}

TEST_F(VerboseStoreTest, TextsAppendedWhileReadingAreFound) {
  board::WriteFile(StorePath(), "A\r");
  VerboseStore store(real_, settings_);
  std::vector<std::string> lines;
  auto keep = [&](std::string_view line) { lines.emplace_back(line); };
  store.ReadVerboseLines(0, 2, keep);
  DosTextReader diz(std::string_view("New\r\n"));
  VerbosePlace place = store.AppendVerboseText(ComposeVerboseText(diz));
  // The first read took place when the store held two bytes, so this one must look past what was
  // known then.
  store.ReadVerboseLines(place.offset, place.length, keep);
  EXPECT_EQ(lines, (std::vector<std::string>{"A", "New"}));
}

TEST_F(VerboseStoreTest, ATextPastTheEndOfTheStoreIsAShortRead) {
  board::WriteFile(StorePath(), std::string(100, 'a'));
  // What counts is where the text ends: 99 plus 1 reaches the end of the 100 bytes and succeeds,
  // 99 plus 2 needs one byte more and fails. A length of 0 succeeds at any of the offsets tried.
  struct Case {
    int32_t offset;
    uint16_t length;
    int code;
  } cases[] = {
      {0, 100, 0},
      {99, 1, 0},
      {100, 0, 0},
      {0, 101, 100},
      {99, 2, 100},
      {100, 1, 100},
      {5000, 0, 0},  // nothing to read, however far
      {5000, 1, 100},
      {-2, 1, 100},
      {INT32_MIN, 10, 100},
      {INT32_MAX, 65535, 100},
      // An empty text needs no positioning, even before the start.
      {-1000, 0, 0},
      {INT32_MIN, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "," + std::to_string(c.length));
    std::string place;
    EXPECT_EQ(RunErrorOf([&] { Read(c.offset, c.length); }, &place), c.code);
    if (c.code != 0) {
      // Only the file name is looked for, so the test does not depend on which step reported the
      // failure.
      EXPECT_NE(place.find("VERBOSE.DAT"), std::string::npos) << place;
    }
  }
}

TEST_F(VerboseStoreTest, ALongTextIsReadAsItsFirst49152Bytes) {
  std::string text;
  for (int i = 0; text.size() < 60000; ++i) text += "Line " + std::to_string(i) + "\r";
  // The loop overshoots by part of a line; cutting to 60,000 makes the length passed to Read match
  // the file.
  text.resize(60000);
  board::WriteFile(StorePath(), text);
  // As if the length were 49,152: the first 49,151 bytes are split.
  Lines expected;
  std::string line;
  for (size_t i = 0; i + 1 < 49152; ++i) {
    if (text[i] == '\r') {
      expected.push_back(line);
      line.clear();
    } else {
      line.push_back(text[i]);
    }
  }
  // The range may end inside a line, and that unfinished piece is delivered as a line too.
  if (!line.empty()) expected.push_back(line);
  EXPECT_EQ(Read(0, 60000), expected);
  // All 60,000 bytes must still be in the store.
  board::WriteFile(StorePath(), text.substr(0, 59999));
  // One byte is now missing from the part that would not be delivered, and that is still a short
  // read.
  EXPECT_EQ(RunErrorOf([&] { Read(0, 60000); }), 100);
}

TEST_F(VerboseStoreTest, WriterStopsAt65535Bytes) {
  // 1,074 lines of 60 characters take 65,514 bytes; one of 20 more ends
  // exactly at 65,535, and nothing fits after it.
  std::string diz;
  // The letter changes from line to line, so the line on which a later read stops can be told by
  // its content.
  for (int i = 0; i < 1074; ++i) diz += std::string(60, static_cast<char>('A' + i % 26)) + "\r\n";
  // Each full line takes 61 bytes with its carriage return; 65,514 plus 21 makes 65,535.
  VerboseText full = Compose(diz + std::string(20, 'z') + "\r\n" + "more\r\n" + "\r\n");
  EXPECT_EQ(full.bytes.size(), 65535u);
  EXPECT_EQ(full.length, 65535);
  // The 21 letters and their carriage return would end at 65,536. The short line after them would
  // still fit, but composing stops at the first line that does not.
  VerboseText stopped = Compose(diz + std::string(21, 'z') + "\r\nx\r\n");
  EXPECT_EQ(stopped.bytes.size(), 65514u);
  EXPECT_EQ(stopped.length, 65514);
  // The limit falls on an empty line: what was stored ends with it.
  VerboseText empty_last = Compose(diz + std::string(19, 'z') + "\r\n\r\n" + "more\r\n");
  // Nineteen letters and a carriage return reach 65,534, and the empty line takes the last byte.
  // As it is the last line, the recorded length is one less.
  EXPECT_EQ(empty_last.bytes.size(), 65535u);
  EXPECT_EQ(empty_last.length, 65534);
  // A text far too long stops too.
  std::string huge;
  for (int i = 0; i < 5000; ++i) huge += "line\r\n";
  VerboseText big = Compose(huge);
  EXPECT_LE(big.bytes.size(), 65535u);
  EXPECT_EQ(big.length, big.bytes.size());
  // What is recorded reads back as the lines stored.
  VerboseStore store(real_, settings_);
  VerbosePlace place = store.AppendVerboseText(stopped);
  Lines lines = Read(place.offset, place.length);
  // 49,152 bytes taken in: 805 lines of 61, then 46 characters of the next.
  ASSERT_EQ(lines.size(), 806u);
  // The 805 full lines take 49,105 bytes, and of the 49,152 taken in the last is not examined,
  // which leaves 46.
  EXPECT_EQ(lines[805], std::string(46, static_cast<char>('A' + 805 % 26)));
}

TEST_F(VerboseStoreTest, OpenFailures) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    int code;
  } cases[] = {
      {"missing store", [&] { ::unlink(StorePath().c_str()); }, 2},
      {"missing data directory", [&] { settings_.data_path = dir_.path() + "/NODATA/"; }, 3},
      {"read-only store", [&] { ::chmod(StorePath().c_str(), 0444); }, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the previous case did to the store, its mode and the data path before this case
    // breaks one of them.
    board::WriteFile(StorePath(), "OLD TEXT\r");
    ::chmod(StorePath().c_str(), 0644);
    settings_.data_path = dir_.path() + "\\DATA\\";
    c.prepare();
    std::string place;
    EXPECT_EQ(RunErrorOf([&] { Read(0, 3); }, &place), c.code);
    // The place shows the data path as the settings hold it, with its own separators.
    EXPECT_EQ(place, "open " + settings_.data_path + "VERBOSE.DAT");
    // An append must fail with the same code as a read, since both have to open the store first.
    EXPECT_EQ(RunErrorOf([&] {
                VerboseStore store(real_, settings_);
                store.AppendVerboseText(Compose("AB\r\n"));
              }),
              c.code);
    // Nothing was created or changed.
    if (c.code == 5) {
      EXPECT_EQ(Store(), "OLD TEXT\r");
    }
    // After a failed open for append, the missing store must still be missing.
    if (c.code == 2) {
      EXPECT_FALSE(board::FileExists(StorePath()));
    }
  }
}

TEST_F(VerboseStoreTest, AFailedAppendEndsTheRun) {
  struct Case {
    DiskOp op;
    Fault fault;
    int code;
  } cases[] = {
      {DiskOp::kSize, Fault::Of(FaultKind::kSizeError), 100},
      {DiskOp::kWrite, Fault::Of(FaultKind::kWriteError), 101},
      {DiskOp::kWrite, Fault::Of(FaultKind::kShortWrite), 101},
      {DiskOp::kClose, Fault::Of(FaultKind::kCloseError), 5},
  };
  for (const auto& c : cases) {
    board::WriteFile(StorePath(), "OLD TEXT\r");
    FaultyDisk disk(real_);
    // Only the first operation of this kind on the store fails; the others reach the real file.
    disk.FailNth(c.op, "VERBOSE.DAT", 1, c.fault);
    VerboseStore store(disk, settings_);
    EXPECT_EQ(RunErrorOf([&] { store.AppendVerboseText(Compose("AB\r\nCD\r\n")); }), c.code);
    // Shows that the planted fault was really met, so the code above was caused by it.
    EXPECT_TRUE(disk.fired());
    // The store only grew by a part of the text, never changed before it.
    EXPECT_EQ(Store().substr(0, 9), "OLD TEXT\r");
  }
}

TEST_F(VerboseStoreTest, AStoreBeyondWhatAnOffsetHoldsIsNotAppendedTo) {
  // A record's offset is signed 32-bit; a text placed past that would be
  // pointed at from somewhere else.
  ASSERT_EQ(::truncate(StorePath().c_str(), int64_t{1} << 31), 0);
  VerboseStore store(real_, settings_);
  EXPECT_EQ(RunErrorOf([&] { store.AppendVerboseText(Compose("AB\r\n")); }), 101);
  struct stat st;
  ASSERT_EQ(::stat(StorePath().c_str(), &st), 0);
  // The length is as it was set, so the refusal left nothing of the text behind.
  EXPECT_EQ(st.st_size, int64_t{1} << 31);
}

TEST_F(VerboseStoreTest, AnAppendPastTwoGibibytesSaysWhyAndThatPackReclaims) {
  // The text would start below the limit and end past it.
  ASSERT_EQ(::truncate(StorePath().c_str(), (int64_t{1} << 31) - 3), 0);
  VerboseStore store(real_, settings_);
  try {
    // The five bytes would start at 2^31 - 3 and end at 2^31 + 2.
    store.AppendVerboseText(Compose("ABCD\r\n"));
    ADD_FAILURE() << "appended";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 101);
    EXPECT_NE(error.detail().find("past 2 GiB"), std::string::npos) << error.detail();
    EXPECT_NE(error.detail().find("qfx pack"), std::string::npos) << error.detail();
  }
  // Up to the limit exactly is still addressable.
  ASSERT_EQ(::truncate(StorePath().c_str(), (int64_t{1} << 31) - 5), 0);
  // The text now starts at 2^31 - 5, which is INT32_MAX - 4, and ends at exactly 2^31. The same
  // store object is used again, so a refused append must not spoil later ones.
  EXPECT_EQ(store.AppendVerboseText(Compose("ABCD\r\n")).offset, INT32_MAX - 4);
}

TEST_F(VerboseStoreTest, AnEmptyTextReadsNothingWhereverItPoints) {
  // Calls ReadVerboseText directly, so the empty result is seen before any splitting into lines.
  VerboseStore store(real_, settings_);
  EXPECT_TRUE(store.ReadVerboseText(-5, 0).empty());
  EXPECT_TRUE(store.ReadVerboseText(INT32_MAX, 0).empty());
  store.EndReading();
}

}  // namespace
}  // namespace qfx
