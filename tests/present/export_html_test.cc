#include "present/export_html.h"

#include <gtest/gtest.h>

#include <map>

#include "support/board_builder.h"
#include "support/export_checks.h"
#include "support/run_helpers.h"

namespace qfx {
namespace {

// The site's files in memory, in the order they were finished.
class MemorySite : public SiteOutput {
 public:
  class Sink : public ExportSink {
   public:
    void Put(std::string_view bytes) override { text.append(bytes); }
    std::string text;
  };

  ExportSink& Begin(const std::string& name, std::string_view header) override {
    EXPECT_TRUE(current_.empty()) << "began " << name << " inside " << current_;
    current_ = name;
    headers[name] = std::string(header);
    sink_.text.clear();
    return sink_;
  }
  void End() override {
    files[current_] = sink_.text;
    order.push_back(current_);
    current_.clear();
  }

  std::map<std::string, std::string> files;
  std::map<std::string, std::string> headers;
  std::vector<std::string> order;

 private:
  std::string current_;
  Sink sink_;
};

ExportBoard Board() {
  ExportBoard board;
  board.directory = "/srv/bbs <&>";
  board.exported = CivilTime{{3, 22, 1994}, 12, 0, 0, 0};
  return board;
}

// An area as the catalogue gives it.
Area CatalogueArea(int32_t number, const std::string& name, const std::string& title = "A title") {
  return Area(AreaRecord{name, title, "FILES\\X\\"}, number, HostSettings{}, name);
}

size_t Count(const std::string& text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(HtmlExportTest, WritesAPagePerAreaThenTheStylesheetAndIndex) {
  MemorySite site;
  HtmlExport html(site, Board());
  html.BeginArea(CatalogueArea(0, "GAMES", "Games"), true);
  FileEntry old = board::MakeEntry("OLD.ZIP", 1000, "Old");
  FileEntry newer = board::MakeEntry("NEW.ZIP", 2500, "New");
  newer.added_day = DayFromDate(4, 1, 1994);
  FileEntry undated = board::MakeEntry("ODD.ZIP", 1, "Odd");
  undated.added_day = 0;
  html.File(old, "");
  html.File(newer, "");
  html.File(undated, "");
  html.EndArea();
  html.BeginArea(CatalogueArea(1, "EMPTY"), true);
  html.EndArea();
  html.BeginArea(CatalogueArea(2, "GONE", ""), false);
  html.EndArea();
  html.Finish();

  EXPECT_EQ(site.order, (std::vector<std::string>{"games.html", "empty.html", "gone.html",
                                                  "style.css", "index.html"}));
  for (const auto& [name, text] : site.files) {
    EXPECT_EQ(text.rfind(site.headers[name], 0), 0u) << name << " does not begin with its header";
  }
  EXPECT_EQ(site.headers["index.html"], kHtmlHeader);
  EXPECT_EQ(site.headers["style.css"], kCssHeader);

  const std::string& index = site.files["index.html"];
  EXPECT_NE(index.find("<a href=\"games.html\">Games</a></td><td class=\"name\">GAMES</td>"
                       "<td class=\"num\">3</td><td class=\"num\">3,501 bytes</td>"
                       "<td class=\"date\">1994-04-01</td>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("<a href=\"gone.html\">GONE</a></td><td class=\"name\">GONE</td>"
                       "<td class=\"num\">no directory file</td>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("<footer>Exported at <time>1994-03-22T12:00:00Z</time>.</footer>"),
            std::string::npos);
  EXPECT_EQ(index.find("/srv/bbs"), std::string::npos) << "the server's paths stay private";
  EXPECT_NE(site.files["games.html"].find("<td class=\"date\">-</td>"), std::string::npos);
  EXPECT_NE(site.files["gone.html"].find("no directory file"), std::string::npos);
  EXPECT_NE(site.files["empty.html"].find("<p>No files.</p>"), std::string::npos);
  EXPECT_EQ(Count(site.files["style.css"], "monospace"), 1u);
}

// Board text can hold anything an uploader typed; none of it is markup.
TEST(HtmlExportTest, EscapesEveryBoardText) {
  MemorySite site;
  HtmlExport html(site, Board(), "https://bbs.example/get?f=");
  html.BeginArea(CatalogueArea(0, "<b>", "<script>alert('title')</script>"), true);
  FileEntry entry = board::MakeEntry("<i>&\"'.ZIP", 10, "<script>alert(1)</script>\x1B[31m&amp;");
  entry.uploader_name = "<img src=x onerror=alert(2)>";
  html.File(entry, "</pre><script>alert(3)</script>\r\xC9\xCD\xBB\r");
  html.EndArea();
  html.Finish();
  for (const auto& [name, text] : site.files) {
    EXPECT_EQ(Count(text, "<script"), 0u) << name;
    EXPECT_EQ(Count(text, "<i>"), 0u) << name;
    EXPECT_EQ(Count(text, "<b>"), 0u) << name;
  }
  const std::string& page = site.files["area-0.html"];
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&amp;amp;"), std::string::npos);
  EXPECT_NE(page.find("<pre>\n&lt;/pre&gt;&lt;script&gt;alert(3)&lt;/script&gt;\n"
                      "\u2554\u2550\u2557</pre>"),
            std::string::npos)
      << page;
  // The name is URL-escaped into the link, then escaped as an attribute.
  EXPECT_NE(page.find("<a href=\"https://bbs.example/get?f=%3Ci%3E%26%22%27.ZIP\">"
                      "&lt;i&gt;&amp;&quot;&#39;.ZIP</a>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<title>&lt;script&gt;alert(&#39;title&#39;)&lt;/script&gt; (&lt;b&gt;)"),
            std::string::npos);
}

TEST(HtmlExportTest, AreaPagesHaveSafeDistinctNames) {
  MemorySite site;
  HtmlExport html(site, Board());
  const char* names[] = {"GAMES", "games", "../X", "INDEX", "A B", "", "Ut_1"};
  int number = 0;
  for (const char* name : names) {
    html.BeginArea(CatalogueArea(number++, name), true);
    html.EndArea();
  }
  html.Finish();
  EXPECT_EQ(site.order, (std::vector<std::string>{"games.html", "area-1.html", "area-2.html",
                                                  "area-3.html", "area-4.html", "area-5.html",
                                                  "ut_1.html", "style.css", "index.html"}));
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

TEST(HtmlExportTest, PagesParseAsHtml5WithoutError) {
  if (!testkit::HavePython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  testkit::TempDir dir;
  struct Case {
    const char* label;
    int areas;
    bool since;
  } cases[] = {{"no areas", 0, false}, {"areas", 3, true}};
  for (const Case& c : cases) {
    MemorySite site;
    ExportBoard board = Board();
    if (c.since) board.since = DayFromDate(1, 1, 1994);
    HtmlExport html(site, board, "https://bbs.example/files/");
    for (int a = 0; a < c.areas; ++a) {
      html.BeginArea(CatalogueArea(a, "AREA" + std::to_string(a), "T"), a != 2);
      if (a == 0) {
        FileEntry entry = board::MakeEntry("<A>.ZIP", 10, "<script>x</script> & \x1B[0m");
        html.File(entry, "\r\xDB\xDB\r\x1B[5m<pre>\r");
        html.File(board::MakeEntry("B.ZIP", 0, ""), "");
      }
      html.EndArea();
    }
    html.Finish();
    std::vector<std::string> paths;
    for (const auto& [name, text] : site.files) {
      if (name == "style.css") continue;
      paths.push_back(dir / (std::string(c.label) + "-" + name));
      board::WriteFile(paths.back(), text);
    }
    testkit::CheckResult check = testkit::CheckHtmlPages(paths);
    if (check.status == testkit::kCheckerUnavailable) GTEST_SKIP() << check.out;
    EXPECT_EQ(check.status, 0) << c.label << ": " << check.out;
  }
}

}  // namespace
}  // namespace qfx
