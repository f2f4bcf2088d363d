// The three outputs of one report: console, CSV and page, and what each
// makes of a hostile caller's text.
#include <gtest/gtest.h>

#include "html_page.h"
#include "sample_requests.h"
#include "tables.h"
#include "text_output.h"

namespace {

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// Two days, one file, one caller whose name would steer a terminal.
Report small_report() {
  Report r;
  r.FirstDay = 20000;
  r.LastDay = 20001;
  r.Requests = 3;
  r.Files = 2;
  r.Kb = 12345;
  r.Refused = {{"files", 1}, {"quota kb", 0}};
  r.TopFiles = {{"/srv/files/NODELIST.Z42", 2, 12345}};
  r.TopMissed = {{"NODELIST.Z99\x1B[2J", "not found", 4}, {"SECRET.ZIP", "quota kb", 1}};
  r.TopCallers = {{"2:5020/1.0", "Eve\x1B[2J", 3, 2, 12345}};
  r.Days = {{20000, 1, 0, 0}, {20001, 2, 2, 12345}};
  return r;
}

TEST(OutputTest, ConsoleTablesAreAligned) {
  EXPECT_EQ("Heading\n"
            "\n"
            "Totals\n"
            "  What                            Count\n"
            "  Requests                            3\n"
            "  Files sent                          2\n"
            "  Kilobytes sent                  12345\n"
            "  Files refused: files limit          1\n"
            "  Files refused: kilobytes quota      0\n"
            "\n"
            "Most requested files\n"
            "  File                     Times  Kilobytes\n"
            "  /srv/files/NODELIST.Z42      2      12345\n"
            "\n"
            "Asked for and not got\n"
            "  Name                 Why                      Times\n"
            "  NODELIST.Z99\\x1B[2J  not found                    4\n"
            "  SECRET.ZIP           denied: kilobytes quota      1\n"
            "\n"
            "Callers that took most\n"
            "  Address     Sysop       Requests  Files  Kilobytes\n"
            "  2:5020/1.0  Eve\\x1B[2J         3      2      12345\n"
            "\n"
            "Per day\n"
            "  Day         Requests  Files  Kilobytes\n"
            "  2024-10-04         1      0          0\n"
            "  2024-10-05         2      2      12345\n",
            text_report("Heading", report_tables(small_report())));
}

TEST(OutputTest, CsvTables) {
  const std::vector<Table> tables = report_tables(small_report());
  EXPECT_EQ("name,why,times\nNODELIST.Z99\\x1B[2J,not found,4\nSECRET.ZIP,denied: kilobytes quota,1\n",
            csv_table(tables[2]));
  EXPECT_EQ("address,sysop,requests,files,kilobytes\n2:5020/1.0,Eve\\x1B[2J,3,2,12345\n",
            csv_table(tables[3]));
  EXPECT_EQ("day,requests,files,kilobytes\n2024-10-04,1,0,0\n2024-10-05,2,2,12345\n",
            csv_table(tables[4]));
}

// What a caller writes reaches a spreadsheet as text: never a formula,
// never a second cell or line.
TEST(OutputTest, CsvCellsOfCallerText) {
  struct Case {
    std::string text, cell;
  } cases[] = {
      {"Joe Sample", "Joe Sample"},
      {"Ada, the first", "\"Ada, the first\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1", "'+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"a\r\nb", "a\\x0D\\x0Ab"},
      {"\t=1", "\\x09=1"},
      {" padded ", "\" padded \""},
      {"M\xFCller", "M\xFCller"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cell, csv_cell(c.text)) << c.text;
}

TEST(OutputTest, HtmlTextOfCallerText) {
  struct Case {
    std::string text, html;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"><img src=x onerror=alert(2)>", "&quot;&gt;&lt;img src=x onerror=alert(2)&gt;"},
      {"a & b's", "a &amp; b&#39;s"},
      {"Eve\x1B]0;x\x07", "Eve\\x1B]0;x\\x07"},
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},           // UTF-8 stays
      {"M\xFCller", "M&#252;ller"},                  // a code-page byte: its Latin-1 letter
      {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},         // the euro sign
      {"\xC0\xAF", "&#192;&#175;"},                 // an overlong "/"
      {"\xED\xA0\x80", "&#237;&#160;&#128;"},       // a surrogate
      {"\xF4\x90\x80\x80", "&#244;&#144;&#128;&#128;"},  // past U+10FFFF
      {"\xE2\x82", "&#226;&#130;"},                 // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(c.html, html_text(c.text)) << c.text;
}

// The page of a report with every hostile sample caller: one bar per day
// and series, and no markup of the callers'.
TEST(OutputTest, PageDrawsOneBarPerDayAndNoCallerMarkup) {
  Report r = small_report();
  r.FirstDay = 20000;
  r.LastDay = 20009;
  r.Days.clear();
  for (std::int64_t day = r.FirstDay; day <= r.LastDay; ++day)
    r.Days.push_back({day, day % 3, day % 4, (day % 5) * 1000});
  r.TopCallers.clear();
  for (const std::string& sysop : kSampleSysops)
    r.TopCallers.push_back({"2:5020/1.0", sysop, 1, 1, 1});
  const std::string page = html_page("Requests <of> all", r, report_tables(r));
  EXPECT_EQ(10u, count_of(page, "<rect class=\"files\""));
  EXPECT_EQ(10u, count_of(page, "<rect class=\"kb\""));
  EXPECT_EQ(0u, count_of(page, "<script"));
  EXPECT_EQ(0u, count_of(page, "<img"));
  EXPECT_EQ(1u, count_of(page, "<p>Requests &lt;of&gt; all</p>"));
  EXPECT_EQ(1u, count_of(page, "<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"));
  EXPECT_EQ(1u, count_of(page, "content=\"default-src 'none'; style-src 'unsafe-inline'\""));
  // Nothing is fetched: no attribute names an address but the SVG
  // namespace's own name.
  EXPECT_EQ(1u, count_of(page, "=\"http"));
  EXPECT_EQ(1u, count_of(page, "xmlns=\"http://www.w3.org/2000/svg\""));
}

// A day without requests still has its bar, of no height; the highest
// day's bar fills the panel.
TEST(OutputTest, BarsScaleToTheHighestDay) {
  Report r = small_report();
  const std::string page = html_page("", r, report_tables(r));
  EXPECT_EQ(2u, count_of(page, "height=\"0.00\"><title>2024-10-04"));  // files and kB
  EXPECT_EQ(1u, count_of(page, "height=\"150.00\"><title>2024-10-05: 2 files</title>"));
  EXPECT_EQ(1u, count_of(page, "height=\"150.00\"><title>2024-10-05: 12345 kB</title>"));
}

}  // namespace
