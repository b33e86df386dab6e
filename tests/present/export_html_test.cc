/*
 * Runs the HTML site writer against an output held in memory and checks the finished pages as
 * text. A test sets its options and builds a Site, which joins the memory output, the diagnostics
 * and the writer; ExportArea then counts an area's public files and passes the area through
 * BeginArea, File and EndArea. Finish must come last, since it writes the stylesheet, the new
 * files pages and the index, and only then do the tests look pages up by name. A few tests call
 * the link and size helpers directly, and the last gives whole sites to an HTML checker.
 */
#include "present/export_html.h"

#include <gtest/gtest.h>

#include <map>

#include "store/area_folder.h"
#include "support/board_builder.h"
#include "support/export_checks.h"
#include "support/export_fixtures.h"
#include "support/run_helpers.h"
#include "support/string_sink.h"

namespace qfx {
namespace {

using testkit::CatalogueArea;

// The site's files in memory, in the order they were finished.
class MemorySite : public SiteOutput {
 public:
  // One sink serves all files in turn, so its text belongs to the file begun last and is copied
  // out by End.
  class Sink : public ExportSink {
   public:
    void Put(std::string_view bytes) override { text.append(bytes); }
    std::string text;
  };

  // Files may not nest: a name still in current_ means the file before was not ended. The header
  // is only recorded here, not put into the text, so the writer has to put it there itself; the
  // first test checks that each file begins with it.
  ExportSink& Begin(const std::string& name, std::string_view header) override {
    EXPECT_TRUE(current_.empty()) << "began " << name << " inside " << current_;
    current_ = name;
    headers[name] = std::string(header);
    sink_.text.clear();
    return sink_;
  }
  // A file finished twice under one name would keep only its last text in files but stand twice in
  // order, so comparing order also catches a page written over another.
  void End() override {
    files[current_] = sink_.text;
    order.push_back(current_);
    current_.clear();
  }

  std::map<std::string, std::string> files;
  std::map<std::string, std::string> headers;
  std::vector<std::string> order;

 private:
  // Empty between files; Begin relies on End clearing it.
  std::string current_;
  Sink sink_;
};

// The directory holds markup characters and a path that must not show up on a page. The export
// time, noon on 22 March 1994, is the day that the tests' new-file periods are reckoned back from.
ExportBoard Board() {
  ExportBoard board;
  board.directory = "/srv/bbs <&>";
  board.exported = CivilTime{{3, 22, 1994}, 12, 0, 0, 0};
  return board;
}

// A site of the options given, the new files those of the last two weeks
// before the board's export.
struct Site {
  explicit Site(SiteOptions options = {}) : html(site, Board(), Defaults(options), diagnostics) {}
  // A new_since of zero counts as not set and becomes 8 March 1994, 14 days before the export on
  // 22 March. A test that sets its own day keeps it.
  static SiteOptions Defaults(SiteOptions options) {
    if (options.new_since == 0) options.new_since = DayFromDate(3, 8, 1994);
    return options;
  }

  // Members are built in the order declared, and html is constructed from site and diagnostics,
  // and diagnostics from errors. Moving html up would hand it objects not yet constructed.
  MemorySite site;
  StringSink errors;
  Diagnostics diagnostics{errors};
  HtmlExport html;
};

// An area as the catalogue gives it.
// One area through the writer as the command gives it: counted first.
void ExportArea(HtmlExport& html, const Area& area, const std::vector<FileEntry>& entries,
                const AreaFolder* folder = nullptr, int64_t extra_counted = 0) {
  AreaFacts facts;
  facts.folder = folder;
  for (const FileEntry& entry : entries) {
    // Hidden entries are left out of the count but still handed to File below, so the writer has
    // to drop them by itself.
    if (!ShownToThePublic(ViewOf(entry))) continue;
    ++facts.files;
    facts.bytes += entry.size;
  }
  // Makes the announced count differ from the records that follow, as if the area had changed in
  // between. The byte total is left as it was.
  facts.files += extra_counted;
  html.BeginArea(area, facts);
  for (const FileEntry& entry : entries) html.File(entry, "");
  html.EndArea();
}

// A day of 0 gives a file with no date, which pages show as a dash and which does not count as
// new.
FileEntry Uploaded(const std::string& name, int32_t size, DayNumber day,
                   const std::string& description = "") {
  FileEntry entry = board::MakeEntry(name, size, description);
  entry.added_day = day;
  return entry;
}

// The search moves on by one character, not by the length of the piece, so overlapping matches
// count too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

bool Has(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

TEST(HtmlExportTest, WritesAreaPagesThenTheStylesheetNewFilesAndIndex) {
  SiteOptions options;
  // Markup characters in the title must come out escaped, while the box-drawing characters must
  // pass through unchanged.
  options.title = "The <Dungeon> \u2554BBS\u2557";
  Site s(options);
  FileEntry undated = Uploaded("ODD.ZIP", 1, 0, "Odd");
  ExportArea(s.html, CatalogueArea(0, "GAMES", "Games"),
             {Uploaded("OLD.ZIP", 1000, DayFromDate(1, 2, 1994), "Old"),
              Uploaded("NEW.ZIP", 2500000, DayFromDate(3, 20, 1994), "New"), undated});
  ExportArea(s.html, CatalogueArea(1, "EMPTY"), {});
  // The false tells the writer that the area has no directory file, which is not the same as an
  // empty area: its page and its index row say so instead of giving a count.
  s.html.BeginArea(CatalogueArea(2, "GONE", ""), false);
  s.html.EndArea();
  s.html.Finish();

  // Area pages come in the order the areas were fed. The index comes last, as its totals and its
  // count of new files are known only after all areas have passed.
  EXPECT_EQ(s.site.order, (std::vector<std::string>{"games.html", "empty.html", "gone.html",
                                                    "style.css", "new-files.html", "index.html"}));
  for (const auto& [name, text] : s.site.files) {
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with the header.
    EXPECT_EQ(text.rfind(s.site.headers[name], 0), 0u) << name << " does not begin with its header";
    if (name == "style.css") continue;
    // Other pages put their own title before the site's; the index has the site's title alone,
    // without the dash.
    EXPECT_TRUE(Has(text, " - The &lt;Dungeon&gt; \u2554BBS\u2557</title>") || name == "index.html")
        << name;
    EXPECT_TRUE(Has(text,
                    "<p class=\"site\"><a href=\"index.html\">The &lt;Dungeon&gt; "
                    "\u2554BBS\u2557</a></p>"))
        << name;
    EXPECT_TRUE(Has(text, "<a href=\"new-files.html\">New files</a>")) << name;
    EXPECT_FALSE(Has(text, "/srv/bbs")) << "the server's paths stay private: " << name;
    EXPECT_TRUE(Has(text, "<footer>Exported at <time>1994-03-22T12:00:00Z</time>.</footer>"))
        << name;
  }
  EXPECT_EQ(s.site.headers["index.html"], kHtmlHeader);
  EXPECT_EQ(s.site.headers["style.css"], kCssHeader);

  const std::string& index = s.site.files["index.html"];
  EXPECT_TRUE(Has(index, "<title>The &lt;Dungeon&gt; \u2554BBS\u2557</title>")) << index;
  EXPECT_TRUE(Has(index, "<h1>The &lt;Dungeon&gt; \u2554BBS\u2557</h1>"));
  // The sizes add up to 1,000 + 2,500,000 + 1 = 2,501,001 bytes, which divided by 1,048,576 is
  // 2.385 and shows as 2.4 MB. Of the three files only NEW.ZIP, of 20 March, falls on or after 8
  // March.
  EXPECT_TRUE(Has(index,
                  "3 file areas, 3 files, 2.4 MB. <a href=\"new-files.html\">1 new file</a>"
                  " in the last 14 days."))
      << index;
  // The row's date is that of the area's newest file, and the title attribute keeps the exact byte
  // count that the rounded size loses.
  EXPECT_TRUE(Has(index,
                  "<tr><td class=\"title\"><a href=\"games.html\">Games</a><span class=\"tag\">"
                  "GAMES</span></td><td class=\"num\">3</td><td class=\"size\" "
                  "title=\"2,501,001 bytes\">2.4 MB</td><td class=\"date\">1994-03-20</td></tr>"))
      << index;
  // An area with an empty title is shown under its name, so GONE appears both as the link and as
  // the tag.
  EXPECT_TRUE(Has(index,
                  "<a href=\"gone.html\">GONE</a><span class=\"tag\">GONE</span></td>"
                  "<td class=\"num\">no directory file</td>"))
      << index;

  const std::string& games = s.site.files["games.html"];
  EXPECT_TRUE(Has(games, "<title>Games (GAMES) - "));
  EXPECT_TRUE(Has(games, "<p class=\"about\">File area 0, GAMES: 3 files, 2.4 MB.</p>")) << games;
  EXPECT_TRUE(Has(games,
                  "<td class=\"size\" title=\"2,500,000 bytes\">2.4 MB</td>"
                  "<td class=\"date\">1994-03-20</td>"))
      << games;
  // One byte is written in the singular, and the undated file has a dash for its date.
  EXPECT_TRUE(
      Has(games, "<td class=\"size\" title=\"1 byte\">1 byte</td><td class=\"date\">-</td>"))
      << games;
  EXPECT_FALSE(Has(games, "class=\"pages\"")) << "one page needs no page numbers";
  EXPECT_TRUE(Has(s.site.files["gone.html"], "no directory file"));
  EXPECT_TRUE(Has(s.site.files["empty.html"], "<p>No files.</p>"));
  EXPECT_EQ(Count(s.site.files["style.css"], "monospace"), 2u);
  EXPECT_EQ(s.errors.text, "");
}

// Board text can hold anything an uploader typed; none of it is markup.
TEST(HtmlExportTest, EscapesEveryBoardText) {
  SiteOptions options;
  options.link_prefix = "https://bbs.example/get?f=";
  Site s(options);
  AreaFolder folder("x");
  // The folder has to hold the same name as the entry, or the page would show the name without a
  // link and the link's escaping would go untested.
  folder.Add("<i>&\"'.ZIP");
  // The terminal colour sequence must vanish, and the typed "&amp;" must be escaped once more, to
  // "&amp;amp;", so that a reader sees just what was typed.
  FileEntry entry = board::MakeEntry("<i>&\"'.ZIP", 10, "<script>alert(1)</script>\x1B[31m&amp;");
  entry.uploader_name = "<img src=x onerror=alert(2)>";
  AreaFacts facts;
  facts.files = 1;
  facts.folder = &folder;
  s.html.BeginArea(CatalogueArea(0, "<b>", "<script>alert('title')</script>"), facts);
  // Carriage returns separate the lines of this text, and its high bytes are code page 437, where
  // C9 CD BB draws the top of a double-lined box. The closing pre tag must not end the block that
  // the text is shown in.
  s.html.File(entry, "</pre><script>alert(3)</script>\r\xC9\xCD\xBB\r");
  s.html.EndArea();
  s.html.Finish();
  for (const auto& [name, text] : s.site.files) {
    EXPECT_EQ(Count(text, "<script"), 0u) << name;
    EXPECT_EQ(Count(text, "<i>"), 0u) << name;
    EXPECT_EQ(Count(text, "<b>"), 0u) << name;
  }
  // A name such as "<b>" cannot serve as a file name, so the page is named after the area's
  // number.
  const std::string& page = s.site.files["area-0.html"];
  EXPECT_TRUE(Has(page, "&lt;script&gt;alert(1)&lt;/script&gt;&amp;amp;"));
  // HTML drops a newline directly after the opening pre tag, so the one written there does not
  // show, and a text that starts with an empty line would not lose it. The final carriage return
  // adds no line.
  EXPECT_TRUE(Has(page,
                  "<pre>\n&lt;/pre&gt;&lt;script&gt;alert(3)&lt;/script&gt;\n"
                  "\u2554\u2550\u2557</pre>"))
      << page;
  // The name is URL-escaped into the link, then escaped as an attribute.
  EXPECT_TRUE(Has(page,
                  "<a href=\"https://bbs.example/get?f=/x/%3Ci%3E%26%22%27.ZIP\">"
                  "&lt;i&gt;&amp;&quot;&#39;.ZIP</a>"))
      << page;
  EXPECT_TRUE(Has(page, "<title>&lt;script&gt;alert(&#39;title&#39;)&lt;/script&gt; (&lt;b&gt;)"));
}

TEST(HtmlExportTest, AreaPagesHaveSafeDistinctNames) {
  Site s;
  // Names are lowered in case for the file, so "games" would overwrite the page of "GAMES" and
  // INDEX would collide with the index. "../X" would leave the site's directory, and a blank or an
  // empty name is not used either. All five fall back to the area's number, while "Ut_1" needs
  // only its case lowered.
  const char* names[] = {"GAMES", "games", "../X", "INDEX", "A B", "", "Ut_1"};
  int number = 0;
  for (const char* name : names) ExportArea(s.html, CatalogueArea(number++, name), {});
  s.html.Finish();
  EXPECT_EQ(s.site.order,
            (std::vector<std::string>{"games.html", "area-1.html", "area-2.html", "area-3.html",
                                      "area-4.html", "area-5.html", "ut_1.html", "style.css",
                                      "new-files.html", "index.html"}));
}

TEST(HtmlExportTest, LinkPrefixesThatCannotTurnIntoScript) {
  struct Case {
    std::string_view prefix;
    bool safe;
  } cases[] = {
      {"https://bbs.example/files/", true},
      {"HTTP://bbs.example/f?name=", true},
      {"/files/", true},
      {"files/", true},
      {"../download/", true},
      {"//cdn.example/", true},
      {"dl?x=1&name=", true},
      {"https://bbs.example/{dir}/", true},
      {"javascript:alert(1)//", false},
      {"JavaScript:alert(1)", false},
      {"data:text/html,", false},
      {"vbscript:x", false},
      {"ftp://bbs.example/", false},
      {"http:evil", false},
      {"https://x/\" onmouseover=\"alert(1)", false},
      {"https://x/<script>", false},
      {"https://x/ y", false},
      {"java\tscript:alert(1)", false},
      {"https://x/\x01", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeLinkPrefix(c.prefix), c.safe) << c.prefix;
}

TEST(HtmlExportTest, LinksJoinThePrefixTheAreasFolderAndTheName) {
  struct Case {
    std::string_view prefix, area, folder, base;
  } cases[] = {
      {"https://bbs.example/files/", "GAMES", "games", "https://bbs.example/files/games/"},
      {"https://bbs.example/files", "GAMES", "Games", "https://bbs.example/files/Games/"},
      {"/files/", "GAMES", "my games", "/files/my%20games/"},
      {"files/", "GAMES", "", "files/"},
      {"https://x/{area}/", "GAMES", "games", "https://x/GAMES/"},
      {"https://x/{dir}/{area}-", "A&B", "g?#", "https://x/g%3F%23/A%26B-"},
      {"https://x/get?area={area}&file=", "GAMES", "games", "https://x/get?area=GAMES&file="},
      {"https://x/{are}/", "GAMES", "games", "https://x/{are}/games/"},
  };
  // Without a placeholder the folder is added to the prefix, with a slash between if there is
  // none: "/files/" and "my games" give "/files/my%20games/". A prefix holding {dir} or {area} is
  // filled in and gets nothing added, so "{area}-" can end in a dash. An unknown word such as
  // {are} stays as typed and does not count as a placeholder, and an empty folder adds nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(LinkBase(c.prefix, c.area, c.folder), c.base) << c.prefix;
  }
}

// The link is to the file as the disk names it, so a server that tells
// case apart finds it; a file that is not there, or is flagged Offline,
// has no link and is marked so.
TEST(HtmlExportTest, LinksGoToTheNameOnDiskAndNeverToAMissingOrOfflineFile) {
  SiteOptions options;
  options.link_prefix = "https://bbs.example/files/";
  Site s(options);
  AreaFolder folder("Games");
  // These spellings differ in case from the entries below, so a link built from the entry's name
  // instead of the disk's would fail the test.
  for (const char* name : {"doom12.zip", "Tetris.Arj", "caf\xC3\xA9 1.txt", "OFF.ZIP"}) {
    folder.Add(name);
  }
  // OFF.ZIP is in the folder, so its flag alone is what denies it a link; GONE.ZIP below is the
  // opposite case, unflagged but not on disk.
  FileEntry off = board::MakeEntry("OFF.ZIP", 1);
  off.flags.Add(Flag::kOffline);
  ExportArea(s.html, CatalogueArea(0, "GAMES"),
             {board::MakeEntry("DOOM12.ZIP", 1), board::MakeEntry("TETRIS.ARJ", 1),
              board::MakeEntry("CAF\xC3\xA9 1.TXT", 1), board::MakeEntry("GONE.ZIP", 1), off},
             &folder);
  s.html.Finish();
  const std::string& page = s.site.files["games.html"];
  // The two UTF-8 bytes of the accented letter are escaped one by one, as %C3%A9, and the blank as
  // %20. The text of each link remains the name from the directory entry.
  for (std::string_view link :
       {"<a href=\"https://bbs.example/files/Games/doom12.zip\">DOOM12.ZIP</a>",
        "<a href=\"https://bbs.example/files/Games/Tetris.Arj\">TETRIS.ARJ</a>",
        "<a href=\"https://bbs.example/files/Games/caf%C3%A9%201.txt\">"}) {
    EXPECT_TRUE(Has(page, link)) << link << "\n" << page;
  }
  EXPECT_TRUE(Has(page, "<td class=\"name\">GONE.ZIP</td>")) << page;
  EXPECT_TRUE(Has(page, "<td class=\"name\">OFF.ZIP</td>")) << page;
  // One mark each for GONE.ZIP and OFF.ZIP; with the three links counted below, all five entries
  // are accounted for.
  EXPECT_EQ(Count(page, "<span class=\"flag offline\">offline</span>"), 2u) << page;
  EXPECT_EQ(Count(page, "<a href=\"https://"), 3u);
}

TEST(HtmlExportTest, ShowsOnlyThePublicFlags) {
  Site s;
  FileEntry all = board::MakeEntry("ALL.ZIP", 1, "Everything");
  // Of these five flags only free and offline may show on a page; the others are the board's own
  // business.
  for (Flag f : {Flag::kFree, Flag::kHatched, Flag::kResume, Flag::kProtected, Flag::kOffline}) {
    all.flags.Add(f);
  }
  FileEntry hidden = board::MakeEntry("HIDDEN.ZIP", 1);
  // Replacing the flags with an empty set removes those that MakeEntry gave, and the entry is then
  // no longer public.
  hidden.flags = FlagSet();
  ExportArea(s.html, CatalogueArea(0, "GAMES"), {all, hidden});
  s.html.Finish();
  const std::string& page = s.site.files["games.html"];
  EXPECT_TRUE(Has(page,
                  "Everything<span class=\"flag free\">free</span>"
                  "<span class=\"flag offline\">offline</span></td>"))
      << page;
  for (const char* word : {"hatched", "resume", "protected", "validated", "HIDDEN.ZIP"}) {
    EXPECT_FALSE(Has(page, word)) << word;
  }
  // The index must count the one public file, not the two records that were fed.
  EXPECT_TRUE(Has(s.site.files["index.html"], "<td class=\"num\">1</td>"));
}

TEST(HtmlExportTest, SizesAsPeopleReadThem) {
  struct Case {
    int64_t bytes;
    std::string_view text;
  } cases[] = {
      {0, "0 bytes"},        {1, "1 byte"},
      {1023, "1,023 bytes"}, {1024, "1.0 KB"},
      {1536, "1.5 KB"},      {10188, "9.9 KB"},
      {10189, "10 KB"},      {10240, "10 KB"},
      {1048063, "1,023 KB"}, {1048064, "1.0 MB"},
      {1468006, "1.4 MB"},   {2147483647, "2.0 GB"},
      {-5, "-5 bytes"},      {70368744177664, "64 TB"},
      {INT64_MAX, "8.0 EB"},
  };
  // Units are steps of 1,024, with one decimal below ten and none from there on. The pairs sit on
  // the rounding edges: 10,188 bytes are 9.949 KB and show as 9.9, but 10,189 are 9.9502 and would
  // round to 10.0, so they show as 10 KB. In the same way 1,048,064 bytes are 1,023.5 KB, which
  // rounds to 1,024 and so moves up to 1.0 MB.
  for (const Case& c : cases) {
    char text[kHumanSizeRoom];
    // PutHumanSize returns the end of what it wrote, so the length comes from the two pointers and
    // not from a terminator.
    EXPECT_EQ(std::string_view(text, static_cast<size_t>(PutHumanSize(text, c.bytes) - text)),
              c.text)
        << c.bytes;
  }
}

// Makes F1.ZIP up to Fn.ZIP, each as many bytes long as its number. With the suffix in the search,
// F1.ZIP is not mistaken for a part of F11.ZIP.
std::vector<FileEntry> Numbered(int n, DayNumber day) {
  std::vector<FileEntry> entries;
  for (int i = 1; i <= n; ++i)
    entries.push_back(Uploaded("F" + std::to_string(i) + ".ZIP", i, day));
  return entries;
}

TEST(HtmlExportTest, PagesOfPageSizeWithTheirNumbersAndNeighbours) {
  SiteOptions options;
  options.page_size = 2;
  Site s(options);
  // Seven files at two a page make four pages, the last holding F7.ZIP alone. Their day in 1990
  // keeps them out of the new files.
  ExportArea(s.html, CatalogueArea(0, "GAMES"), Numbered(7, DayFromDate(1, 1, 1990)));
  s.html.Finish();
  // The first page keeps the plain name, so links to the area from elsewhere hold however many
  // pages it has.
  ASSERT_EQ(s.site.order, (std::vector<std::string>{"games.html", "games-page2.html",
                                                    "games-page3.html", "games-page4.html",
                                                    "style.css", "new-files.html", "index.html"}));
  const std::string& first = s.site.files["games.html"];
  EXPECT_TRUE(Has(first, "<title>A title (GAMES), page 1 of 4 - File areas</title>")) << first;
  EXPECT_TRUE(Has(first, "<link rel=\"next\" href=\"games-page2.html\">"));
  EXPECT_FALSE(Has(first, "rel=\"prev\""));
  EXPECT_TRUE(Has(first, "F1.ZIP") && Has(first, "F2.ZIP") && !Has(first, "F3.ZIP"));
  EXPECT_EQ(Count(first, "<nav class=\"pages\""), 2u) << "above and below the files";
  const std::string& second = s.site.files["games-page2.html"];
  // The current page is marked but not linked, and page 1 is linked by its plain name, both as a
  // number and as the previous page.
  EXPECT_TRUE(Has(second,
                  "<nav class=\"pages\" aria-label=\"Pages\">Page 2 of 4:\n"
                  "<a href=\"games.html\" rel=\"prev\">Previous</a>\n"
                  "<a href=\"games.html\">1</a>\n"
                  "<strong aria-current=\"page\">2</strong>\n"
                  "<a href=\"games-page3.html\">3</a>\n"
                  "<a href=\"games-page4.html\">4</a>\n"
                  "<a href=\"games-page3.html\" rel=\"next\">Next</a>\n</nav>"))
      << second;
  EXPECT_TRUE(Has(second, "F3.ZIP") && Has(second, "F4.ZIP"));
  const std::string& last = s.site.files["games-page4.html"];
  EXPECT_TRUE(Has(last, "F7.ZIP") && !Has(last, "F6.ZIP"));
  EXPECT_FALSE(Has(last, "rel=\"next\""));
  EXPECT_TRUE(Has(s.site.files["index.html"], "<a href=\"games.html\">"));

  // Many pages: the first, the last and the nearest, the rest left out.
  Site many(options);
  // Forty files at two a page make 20 pages. Page 10 then links to 1, to 8 up to 12 and to 20,
  // with a gap on either side.
  ExportArea(many.html, CatalogueArea(0, "GAMES"), Numbered(40, DayFromDate(1, 1, 1990)));
  many.html.Finish();
  const std::string& middle = many.site.files["games-page10.html"];
  EXPECT_TRUE(Has(middle,
                  "<a href=\"games.html\">1</a>\n<span class=\"gap\">\u2026</span>\n"
                  "<a href=\"games-page8.html\">8</a>\n"))
      << middle;
  EXPECT_TRUE(Has(middle,
                  "<a href=\"games-page12.html\">12</a>\n<span class=\"gap\">\u2026"
                  "</span>\n<a href=\"games-page20.html\">20</a>\n"));
  // 7 and 13 are the first numbers outside the two neighbours shown on each side.
  EXPECT_FALSE(Has(middle, "games-page7.html\">") || Has(middle, "games-page13.html\">"));
}

// The records are counted before they come; should the area change
// between the count and the records, no link goes nowhere.
TEST(HtmlExportTest, PagesStayWholeWhenTheCountWasOff) {
  SiteOptions options;
  options.page_size = 2;
  Site fewer(options);
  // Three files come but six are announced, so the page numbers already written on the first page
  // promise three pages. The files fill page 1 and half of page 2, and page 3 must still be
  // written, though empty.
  ExportArea(fewer.html, CatalogueArea(0, "GAMES"), Numbered(3, DayFromDate(1, 1, 1990)), nullptr,
             3);
  fewer.html.Finish();
  ASSERT_TRUE(fewer.site.files.count("games-page3.html")) << "counted six: three pages";
  EXPECT_TRUE(Has(fewer.site.files["games-page3.html"], "<p>No more files.</p>"));

  Site more(options);
  std::vector<FileEntry> entries = Numbered(5, DayFromDate(1, 1, 1990));
  AreaFacts facts;
  // Three files announced at two a page make two pages, but five records follow. F1 and F2 go on
  // page 1, and page 2 takes F3, F4 and F5, more than the page size, as no link would lead to a
  // third page.
  facts.files = 3;
  more.html.BeginArea(CatalogueArea(0, "GAMES"), facts);
  for (const FileEntry& entry : entries) more.html.File(entry, "");
  more.html.EndArea();
  more.html.Finish();
  EXPECT_FALSE(more.site.files.count("games-page3.html"));
  EXPECT_TRUE(Has(more.site.files["games-page2.html"], "F5.ZIP")) << "the last page takes the rest";
}

TEST(HtmlExportTest, NewFilesAcrossAreasNewestFirst) {
  SiteOptions options;
  options.page_size = 2;
  // The first day counts as new: a file of 15 March would be listed, while OLD.ZIP, of the 14th,
  // just misses. The new_days value is what the pages quote as "the last 7 days".
  options.new_since = DayFromDate(3, 15, 1994);
  options.new_days = 7;
  Site s(options);
  // At two files a page G3.ZIP, third in its area, is on the second page of GAMES, and its row
  // among the new files has to link there. OLD.ZIP takes up a place in the area although it is not
  // new.
  ExportArea(s.html, CatalogueArea(0, "GAMES"),
             {Uploaded("G1.ZIP", 1, DayFromDate(3, 16, 1994)),
              Uploaded("OLD.ZIP", 1, DayFromDate(3, 14, 1994)),
              Uploaded("G3.ZIP", 1, DayFromDate(3, 20, 1994))});
  ExportArea(s.html, CatalogueArea(1, "UTILS"),
             {Uploaded("U1.ZIP", 1, DayFromDate(3, 16, 1994)),
              Uploaded("U2.ZIP", 1, DayFromDate(3, 22, 1994), "<New> & fresh")});
  s.html.Finish();
  // Four new files at two a page need a second page. This is asserted first because looking up a
  // missing name in the map would quietly add an empty text.
  ASSERT_TRUE(s.site.files.count("new-files-page2.html"));
  std::string rows = s.site.files["new-files.html"] + s.site.files["new-files-page2.html"];
  std::vector<size_t> at;
  // The days run 22, 20, 16 and 16 March; G1.ZIP and U1.ZIP share a day and stay in the order in
  // which their areas came.
  for (const char* name : {"U2.ZIP", "G3.ZIP", "G1.ZIP", "U1.ZIP"}) at.push_back(rows.find(name));
  // A name not found gives npos, the largest value there is, so in a sorted list it would stand at
  // the end; looking at the last position is enough to rule it out.
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.back() != std::string::npos) << rows;
  EXPECT_FALSE(Has(rows, "OLD.ZIP"));
  // Each names its area and links to the page that lists it.
  EXPECT_TRUE(Has(rows,
                  "<td class=\"name\">G3.ZIP</td><td class=\"area\">"
                  "<a href=\"games-page2.html\">GAMES</a></td>"))
      << rows;
  EXPECT_TRUE(Has(rows, "&lt;New&gt; &amp; fresh"));
  EXPECT_TRUE(Has(s.site.files["new-files.html"],
                  "4 files uploaded on or after <time>1994-03-15</time>, the last 7 days, newest "
                  "first."));
  EXPECT_TRUE(Has(s.site.files["index.html"],
                  "<a href=\"new-files.html\">4 new files</a> in the "
                  "last 7 days."));

  Site none;
  ExportArea(none.html, CatalogueArea(0, "GAMES"), Numbered(3, DayFromDate(1, 1, 1990)));
  none.html.Finish();
  EXPECT_TRUE(Has(none.site.files["new-files.html"], "<p>No new files.</p>"));
}

TEST(HtmlExportTest, TheSysopsStylesheetInPlaceOfTheBuiltIn) {
  testkit::TempDir dir;
  board::WriteFile(dir / "mine.css", "body { color: red; }\n");
  StringSink errors;
  Diagnostics diagnostics(errors);
  InputFile mine(dir / "mine.css", diagnostics);
  SiteOptions options;
  // The options hold only the address of the file, so it is declared before the Site and outlives
  // it.
  options.stylesheet = &mine;
  Site s(options);
  s.html.Finish();
  // The sysop's rules replace the built-in ones, but the header still comes before them.
  EXPECT_EQ(s.site.files["style.css"], std::string(kCssHeader) + "body { color: red; }\n");
}

TEST(HtmlExportTest, PagesParseAsHtml5WithoutError) {
  if (!testkit::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  testkit::TempDir dir;
  struct Case {
    const char* label;
    int areas;
    bool since;
  } cases[] = {{"no areas", 0, false}, {"areas", 3, true}};
  for (const Case& c : cases) {
    SiteOptions options;
    options.link_prefix = "https://bbs.example/files/";
    // One file a page splits the first area's two files, so the checker also sees page navigation
    // and the second pages.
    options.page_size = 1;
    Site s(options);
    ExportBoard board = Board();
    if (c.since) board.since = DayFromDate(1, 1, 1994);
    // A second writer is made because the board may need a since date, which Site does not take.
    // It writes into the same memory output, and the writer inside Site is left unused.
    HtmlExport html(s.site, board, Site::Defaults(options), s.diagnostics);
    AreaFolder folder("x");
    folder.Add("<A>.ZIP");
    for (int a = 0; a < c.areas; ++a) {
      AreaFacts facts;
      // The three areas differ on purpose: area 0 has two files, area 1 is empty and area 2 has no
      // directory file, so each kind of page is checked.
      facts.dir_file_found = a != 2;
      facts.files = a == 0 ? 2 : 0;
      facts.folder = &folder;
      html.BeginArea(CatalogueArea(a, "AREA" + std::to_string(a), "T"), facts);
      if (a == 0) {
        FileEntry entry = board::MakeEntry("<A>.ZIP", 10, "<script>x</script> & \x1B[0m");
        entry.flags.Add(Flag::kFree);
        // Block characters, a blink sequence and a stray pre tag go into the long text, where bad
        // escaping would break the page's structure.
        html.File(entry, "\r\xDB\xDB\r\x1B[5m<pre>\r");
        html.File(board::MakeEntry("B.ZIP", 0, ""), "");
      }
      html.EndArea();
    }
    html.Finish();
    std::vector<std::string> paths;
    for (const auto& [name, text] : s.site.files) {
      if (name == "style.css") continue;
      // Both cases write into one directory, so the label in front keeps the index of the second
      // from replacing that of the first.
      paths.push_back(dir / (std::string(c.label) + "-" + name));
      board::WriteFile(paths.back(), text);
    }
    testkit::CheckResult check = testkit::CheckHtmlPages(paths);
    // A checker that cannot run says nothing about the pages, so the test is skipped and not
    // failed.
    if (check.status == testkit::kCheckerUnavailable) GTEST_SKIP() << check.out;
    EXPECT_EQ(check.status, 0) << c.label << ": " << check.out;
  }
}

}  // namespace
}  // namespace qfx
