/*
 * Checks how the words after the command become RunOptions fields. SetDefaultOptions gives the
 * starting values, then ScanOptions changes the fields that the words name and leaves the others
 * as they were. The table drives one parameterized test: it scans the words of a case, applies the
 * expected change to a second set of defaults and compares the two as text. Since that text holds
 * the full set of fields listed in Describe, a word that disturbs a neighbouring field fails too.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace qfx {
namespace {

// Every field in one line, so a failed comparison shows what differs.
std::string Describe(const RunOptions& o) {
  // The name stands in quotes so that a trailing blank, as in "John  Doe ", can be seen. A field
  // left out of this text would go unchecked in the tests that compare through Describe.
  std::ostringstream s;
  s << "user_number_override=" << o.user_number_override << " user_name_override=\""
    << o.user_name_override << "\" mark_unvalidated=" << o.mark_unvalidated
    << " mark_free=" << o.mark_free << " announce=" << o.announce
    << " unvalidated_only=" << o.unvalidated_only << " quiet=" << o.quiet
    << " mark_hatched=" << o.mark_hatched << " use_file_id=" << o.use_file_id
    << " show_unvalidated=" << o.show_unvalidated << " show_flags=" << o.show_flags
    << " points_override=" << o.points_override;
  return s.str();
}

// Both sides of the scan tests start from here, so a wrong default would cancel out in them;
// ResetsEveryOptionField is what checks the defaults themselves.
RunOptions Defaults() {
  RunOptions options;
  SetDefaultOptions(options);
  return options;
}

TEST(SetDefaultOptionsTest, ResetsEveryOptionField) {
  // Each field gets a value other than its default, so one that SetDefaultOptions skipped would
  // show. That is why use_file_id is set to false while the other switches are set to true.
  RunOptions options;
  options.user_number_override = 7;
  options.user_name_override = "Someone";
  options.mark_unvalidated = true;
  options.mark_free = true;
  options.announce = true;
  options.unvalidated_only = true;
  options.quiet = true;
  options.mark_hatched = true;
  options.use_file_id = false;
  options.show_unvalidated = true;
  options.show_flags = true;
  options.points_override = 12;
  SetDefaultOptions(options);

  // The switches not assigned below keep what a new RunOptions holds, so the test also ties those
  // initial values to the ones SetDefaultOptions writes.
  RunOptions expected;
  expected.user_number_override = -1;
  expected.user_name_override = "";
  expected.use_file_id = true;
  expected.points_override = -1;
  EXPECT_EQ(Describe(options), Describe(expected));
}

struct ScanCase {
  std::vector<std::string> options;         // the words after the command
  std::function<void(RunOptions&)> expect;  // applied to the defaults
};

// GoogleTest finds this overload by the type of its argument and names a failing case by its
// words, since the function in `expect` has no readable form.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.options); }

class ScanOptionsTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanOptionsTest, SetsExactlyTheNamedFields) {
  const ScanCase& c = GetParam();
  std::vector<std::string> args{"list"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  RunOptions options = Defaults();
  ScanOptions(args, options);

  RunOptions expected = Defaults();
  c.expect(expected);
  EXPECT_EQ(Describe(options), Describe(expected));
}

// Four groups of ten characters. The cut to 35 keeps three whole groups and five characters of the
// fourth, the first of them the "_" that turns into a blank.
std::string Name40() { return "ABCDEFGHIJ_BCDEFGHIJ_BCDEFGHIJ_BCDEFGHIJ"; }

// The letter after the slash picks the option, and letters that take no value ignore the rest of
// the word, so /quiet acts as /q. Numbers may be decimal or hexadecimal after "$", and one with
// trailing letters or out of range counts as 0. For points, 70000 - 65536 = 4464 is kept, while
// 40000 - 65536 = -25536 is negative and becomes 0. When an option is repeated, the last one wins.
const ScanCase kScanCases[] = {
    // Case matters and only the twelve names count.
    {{"/Q", "/h", "/x", "/", "q", "-q"}, [](RunOptions&) {}},
    {{"/quiet"}, [](RunOptions& o) { o.quiet = true; }},
    {{"/Fast"}, [](RunOptions& o) { o.mark_free = true; }},
    {{"/a123"}, [](RunOptions& o) { o.announce = true; }},
    {{"/a", "/d", "/f", "/F", "/H", "/q", "/u", "/U", "/v"},
     [](RunOptions& o) {
       // Upper and lower case are different options: /f sets show_flags and /F mark_free, /u sets
       // show_unvalidated and /U mark_unvalidated. In this list /d is the one that clears a field.
       o.announce = true;
       o.use_file_id = false;
       o.show_flags = true;
       o.mark_free = true;
       o.mark_hatched = true;
       o.quiet = true;
       o.show_unvalidated = true;
       o.mark_unvalidated = true;
       o.unvalidated_only = true;
     }},
    // Options among area names and flag tokens.
    {{"GAMES", "/u", "+F", "UTILS", "/f"},
     [](RunOptions& o) {
       // The flag token +F has no slash, so it must leave mark_free alone although /F would set
       // it.
       o.show_unvalidated = true;
       o.show_flags = true;
     }},
    // The user number.
    {{"/#"}, [](RunOptions& o) { o.user_number_override = 0; }},
    {{"/#12abc"}, [](RunOptions& o) { o.user_number_override = 0; }},
    {{"/#abc"}, [](RunOptions& o) { o.user_number_override = 0; }},
    {{"/#-5"}, [](RunOptions& o) { o.user_number_override = -1; }},
    {{"/#$10"}, [](RunOptions& o) { o.user_number_override = 16; }},
    {{"/#$ff"}, [](RunOptions& o) { o.user_number_override = 255; }},
    {{"/#+42"}, [](RunOptions& o) { o.user_number_override = 42; }},
    {{"/#2147483647"}, [](RunOptions& o) { o.user_number_override = 2147483647; }},
    {{"/#2147483648"}, [](RunOptions& o) { o.user_number_override = 0; }},
    {{"/#$FFFFFFFF"}, [](RunOptions& o) { o.user_number_override = -1; }},
    {{"/#$100000000"}, [](RunOptions& o) { o.user_number_override = 0; }},
    {{"/#7", "/#9"}, [](RunOptions& o) { o.user_number_override = 9; }},
    // Points: the low 16 bits, signed, negative as 0.
    {{"/p"}, [](RunOptions& o) { o.points_override = 0; }},
    {{"/p32767"}, [](RunOptions& o) { o.points_override = 32767; }},
    {{"/p32768"}, [](RunOptions& o) { o.points_override = 0; }},
    {{"/p5"}, [](RunOptions& o) { o.points_override = 5; }},
    {{"/p-3"}, [](RunOptions& o) { o.points_override = 0; }},
    {{"/p40000"}, [](RunOptions& o) { o.points_override = 0; }},
    {{"/p70000"}, [](RunOptions& o) { o.points_override = 4464; }},
    {{"/p$10"}, [](RunOptions& o) { o.points_override = 16; }},
    {{"/p5x"}, [](RunOptions& o) { o.points_override = 0; }},
    {{"/p5", "/p9"}, [](RunOptions& o) { o.points_override = 9; }},
    {{"/p9", "/p"}, [](RunOptions& o) { o.points_override = 0; }},
    // The user name: case kept, "_" as blanks, cut to 35.
    {{"/nJOHN_Q_PUBLIC"}, [](RunOptions& o) { o.user_name_override = "JOHN Q PUBLIC"; }},
    {{"/nJohn__Doe_"}, [](RunOptions& o) { o.user_name_override = "John  Doe "; }},
    {{"/n" + Name40()},
     [](RunOptions& o) { o.user_name_override = "ABCDEFGHIJ BCDEFGHIJ BCDEFGHIJ BCDE"; }},
    {{"/n/q"}, [](RunOptions& o) { o.user_name_override = "/q"; }},
    {{"/nFirst", "/n"}, [](RunOptions& o) { o.user_name_override = ""; }},
};

INSTANTIATE_TEST_SUITE_P(Table, ScanOptionsTest, ::testing::ValuesIn(kScanCases));

TEST(ScanOptionsEdgeTest, TheCommandWordIsNeverAnOption) {
  RunOptions options = Defaults();
  // Here /q is in the command's place and "list" is no option, so nothing may change.
  ScanOptions({"/q", "list"}, options);
  EXPECT_EQ(Describe(options), Describe(Defaults()));
}

TEST(ScanOptionsEdgeTest, FortyCharacterNameKeepsItsFirstThirtyFive) {
  RunOptions options = Defaults();
  // Without any "_" in the name, this shows the cut by length apart from the change to blanks.
  std::string name(40, 'N');
  ScanOptions({"add", "/n" + name}, options);
  EXPECT_EQ(options.user_name_override, std::string(35, 'N'));
}

}  // namespace
}  // namespace qfx
