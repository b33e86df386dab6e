/*
 * Measures list, add and refresh on boards with short records against cheap baselines, and appends
 * the rows to the caller's list. A command is first run once and its result checked, then timed;
 * the memory rows skip the timing and take peaks from plain runs. Refresh feeds floor-again: its
 * checked result is saved and becomes the starting state of the second refresh. Contenders carry a
 * prepare step that puts their input files back, because add and refresh change them.
 */
#include "floor_rows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "layout.h"
#include "store/file_entry.h"

namespace qfx::bench {
namespace {

double MiB(long kib) { return static_cast<double>(kib) / 1024; }

// Contenders made here capture this in their prepare steps, so they must not outlive the object.
class Floor {
 public:
  Floor(const FloorSetup& setup, std::vector<Verdict>* verdicts) : s_(setup), verdicts_(verdicts) {}

  void Run() {
    if (s_.wanted("floor-list")) List();
    if (s_.wanted("floor-add")) Add();
    // One method serves both rows, since floor-again starts from the records that the first
    // refresh brings up to date.
    if (s_.wanted("floor-refresh") || s_.wanted("floor-again")) Refresh();
    if (s_.wanted("floor-memory")) Memory();
    // The refresh rows leave changed records in the small board; this puts the generated ones
    // back.
    Restore("small");
  }

 private:
  int Runs(int own) const { return s_.runs > 0 ? s_.runs : own; }
  std::string Board(const std::string& name) const { return s_.data + "/" + name; }
  std::string Area(const std::string& board) const { return Board(board) + "/FILES/SMALL"; }
  std::string DirFile(const std::string& board) const { return Board(board) + "/DIRS/SMALL.DIR"; }
  // "small" or "tiny", of a board or its add board.
  static std::string Size(const std::string& board) { return board.substr(0, board.find('-')); }
  // Board names are cut at the dash and put in upper case, so small-add with -FILES.BBS gives
  // pristine/SMALL-FILES.BBS and shares its source with small. The conversion holds for lower-case
  // letters alone, which is what Size yields for these boards.
  std::string Pristine(const std::string& board, const char* what) const {
    std::string upper = Size(board);
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    return s_.data + "/pristine/" + upper + what;
  }
  void Restore(const std::string& board) const {
    CopyFile(Pristine(board, ".DIR"), DirFile(board));
  }

  Contender Qfx(const std::string& label, const std::string& board,
                std::vector<std::string> args) const {
    Contender c;
    c.label = label;
    c.argv.push_back(s_.qfx);
    for (std::string& a : args) c.argv.push_back(std::move(a));
    c.working_dir = Board(board);
    return c;
  }
  // The board name is captured by value because prepare runs after this function has returned.
  Contender ListOf(const std::string& board) const {
    Contender list = Qfx("qfx list", board, {"list", kSmallArea});
    list.prepare = [this, board] { Restore(board); };
    return list;
  }
  // Takes the plain name, small or tiny, and works on the matching add board. FILES.BBS is copied
  // in before a run because a successful add removes it.
  Contender AddTo(const std::string& board) const {
    std::string add_board = board + "-add";
    Contender add = Qfx("qfx add /d /q", add_board, {"add", kSmallArea, "/d", "/q"});
    add.prepare = [this, add_board] {
      Restore(add_board);
      CopyFile(Pristine(add_board, "-FILES.BBS"), Area(add_board) + "/FILES.BBS");
    };
    return add;
  }
  Contender RefreshOf(const std::string& board) const {
    Contender refresh = Qfx("qfx refresh /d /q", board, {"refresh", kSmallArea, "/d", "/q"});
    refresh.prepare = [this, board] { Restore(board); };
    return refresh;
  }
  // Reads the size and modification time of the files and does nothing more with them, which makes
  // it the floor for a refresh. It needs no prepare step, as it changes nothing.
  Contender Find() const {
    Contender find;
    find.label = "find -printf";
    find.argv = {"find", Area("small"), "-type", "f", "-printf", "%s %T@\\n"};
    return find;
  }

  // The finer style suits targets as close to 1 as 1.05 and 1.1.
  void Row(const std::string& name, const std::vector<Measured>& m, double target) {
    verdicts_->push_back(TimeRatio(name, m, target, RatioStyle::kTimesFine));
  }

  void List() {
    std::printf("\n== floor-list: qfx list of %d short records, against cat of its output\n",
                kSmallRecords);
    std::string listing = Board("small") + "/listing.txt";
    // As well as checking the listing, this run writes the file that cat reads below.
    Contender capture = ListOf("small");
    capture.output = listing;
    RunOnce(capture, s_.error_log);
    std::string expected = "There are " + std::to_string(kSmallRecords) + " Files in this area";
    if (!FileContains(listing, expected))
      throw RunFailure("qfx list output lacks \"" + expected + "\"");
    std::printf("  listing: %.1f MB\n", static_cast<double>(SizeOf(listing)) / 1e6);
    Contender cat;
    cat.label = "cat listing";
    cat.argv = {"cat", listing};
    Row("floor-list", Compare({ListOf("small"), cat}, Runs(41), s_.error_log), 3);
  }

  void Add() {
    std::printf(
        "\n== floor-add: qfx add /d /q of %d FILES.BBS lines into %d records (%d replacing "
        "records near the end), against qfx list of them\n",
        kBbsLines, kSmallRecords, kBbsReplacing);
    Contender add = AddTo("small");
    RunOnce(add, s_.error_log);
    // 32767 + 1000 - 500 gives 33267 records, as replaced ones add no length.
    int64_t want =
        static_cast<int64_t>(kSmallRecords + kBbsLines - kBbsReplacing) * FileEntry::kSize;
    std::string dir_file = DirFile("small-add");
    if (SizeOf(dir_file) != want || SizeOf(Area("small-add") + "/FILES.BBS") >= 0) {
      throw RunFailure("qfx add /d /q left SMALL.DIR of " + std::to_string(SizeOf(dir_file)) +
                       " bytes (want " + std::to_string(want) + ") or FILES.BBS in place");
    }
    // The listing runs on the small board, which starts with the same records, so the add does not
    // disturb its baseline.
    Row("floor-add", Compare({add, ListOf("small")}, Runs(11), s_.error_log), 1.5);
    ::unlink((Area("small-add") + "/FILES.BBS").c_str());
  }

  void Refresh() {
    std::printf(
        "\n== floor-refresh: qfx refresh /d /q of %d stale records, every file present, "
        "against find -printf '%%s %%T@' of the files\n",
        kSmallRecords);
    // This run happens even when just floor-again is wanted, since that row needs its result.
    Contender refresh = RefreshOf("small");
    RunOnce(refresh, s_.error_log);
    std::string dir_file = DirFile("small");
    if (SizeOf(dir_file) != static_cast<int64_t>(kSmallRecords) * FileEntry::kSize)
      throw RunFailure("qfx refresh changed the record count");
    // Steps of 1023 visit 33 records, from 0 to 32736. The size was checked first, so the records
    // are there to read. Downloads must come out as 0 too.
    for (int64_t n = 0; n < kSmallRecords; n += 1023) {
      FileEntry entry = *EntryAt(dir_file, n);
      if (entry.size != SizeOf(Area("small") + "/" + entry.name) || entry.downloads != 0)
        throw RunFailure("qfx refresh /d /q left record " + std::to_string(n) + " stale");
    }
    // Saved before the timed runs, whose prepare step puts stale records back into the directory
    // file.
    std::string refreshed = s_.data + "/small-refreshed.DIR";
    CopyFile(dir_file, refreshed);

    if (s_.wanted("floor-refresh"))
      Row("floor-refresh", Compare({refresh, Find()}, Runs(9), s_.error_log), 1.1);
    if (!s_.wanted("floor-again")) return;

    std::printf(
        "\n== floor-again: qfx refresh /d /q of the same %d records, now up to date, against "
        "the same find\n",
        kSmallRecords);
    Contender again = Qfx("qfx refresh again", "small", {"refresh", kSmallArea, "/d", "/q"});
    // Restores the refreshed copy, not the pristine one; with the prepare step of RefreshOf this
    // would time stale records again.
    again.prepare = [this, refreshed, dir_file] { CopyFile(refreshed, dir_file); };
    RunOnce(again, s_.error_log);
    // Compares all bytes, so a change in any field of any record is caught, not just in the size.
    if (!SameBytes(refreshed, dir_file))
      throw RunFailure("a second qfx refresh /d /q changed records it had brought up to date");
    Row("floor-again", Compare({again, Find()}, Runs(9), s_.error_log), 1.05);

    if (!OnPath("strace")) {
      std::printf("  writes: skipped, strace is not installed\n");
      // Gets a row of its own, so the summary shows that the writes were not counted while the
      // timing row above still stands.
      verdicts_->push_back({"floor-writes", "strace is not installed", true, true});
      return;
    }
    std::string trace = s_.data + "/again-strace.txt";
    // The copy keeps the prepare step and the working directory of again; just the label and the
    // command line change.
    Contender traced = again;
    traced.label = "strace qfx refresh again";
    // Only writes to the directory file count: the announcement qfx
    // starts and discards is no record.
    traced.argv = {"strace", "-f",     "-qq", "-e", "trace=pwrite64,pwritev,pwritev2,write",
                   "-P",     dir_file, "-o",  trace};
    // strace takes the program to run after its own options, so the qfx command goes at the end.
    traced.argv.insert(traced.argv.end(), again.argv.begin(), again.argv.end());
    RunOnce(traced, s_.error_log);
    // The names of all four traced calls contain "write", so one search text counts them all.
    int64_t writes = LinesContaining(trace, "write");
    char figure[120];
    std::snprintf(figure, sizeof figure,
                  "records written by a refresh that changes nothing: %lld "
                  "writes to SMALL.DIR (target 0)",
                  static_cast<long long>(writes));
    std::printf("  writes: %s: %s\n", figure, writes == 0 ? "met" : "MISSED");
    verdicts_->push_back({"floor-writes", figure, writes == 0, false});
  }

  // Peak RSS on the large area and on the tiny one: below the ceiling on
  // both, and the same on both (flat in the record count).
  void Memory() {
    std::printf("\n== floor-memory: peak RSS on %d records and on %d\n", kSmallRecords,
                kTinyRecords);
    struct Work {
      const char* name;
      // A pointer to the member function that builds the contender, so one loop can handle the
      // three commands on both boards.
      Contender (Floor::*make)(const std::string&) const;
    };
    static constexpr long kCeilingKib = 8 * 1024;
    static constexpr long kGrowthKib = 1024;
    // These three need no restore between them, as each contender prepares its own files.
    for (Work work : {Work{"list", &Floor::ListOf}, Work{"add", &Floor::AddTo},
                      Work{"refresh", &Floor::RefreshOf}}) {
      // Holds the highest of three runs per board, index 0 for small and 1 for tiny. --runs has no
      // effect on this.
      long peak[2] = {0, 0};
      const char* boards[2] = {"small", "tiny"};
      for (int b = 0; b < 2; ++b) {
        Contender c = (this->*work.make)(boards[b]);
        for (int run = 0; run < 3; ++run)
          peak[b] = std::max(peak[b], RunOnce(c, s_.error_log).peak_rss_kib);
      }
      char figure[160];
      std::snprintf(figure, sizeof figure,
                    "qfx %s peak RSS %.2f MiB on %d records, %.2f MiB on %d (target < %.0f MiB, "
                    "growth < %.0f MiB)",
                    work.name, MiB(peak[0]), kSmallRecords, MiB(peak[1]), kTinyRecords,
                    MiB(kCeilingKib), MiB(kGrowthKib));
      // Three conditions: both peaks under 8192 KiB, and small less than 1024 KiB above tiny.
      // Peaks of 7000 and 5900 stay under the ceiling but miss on growth, which is 1100.
      bool met = peak[0] < kCeilingKib && peak[1] < kCeilingKib && peak[0] - peak[1] < kGrowthKib;
      std::printf("  %s: %s\n", figure, met ? "met" : "MISSED");
      verdicts_->push_back({std::string("floor-mem-") + work.name, figure, met, false});
    }
    ::unlink((Area("small-add") + "/FILES.BBS").c_str());
    ::unlink((Area("tiny-add") + "/FILES.BBS").c_str());
  }

  // A reference, so the caller's setup has to live as long as this object.
  const FloorSetup& s_;
  std::vector<Verdict>* verdicts_;
};

}  // namespace

// The Floor object is a temporary that ends with this call; the rows stay in the caller's vector.
void FloorRows(const FloorSetup& setup, std::vector<Verdict>* verdicts) {
  Floor(setup, verdicts).Run();
}

}  // namespace qfx::bench
