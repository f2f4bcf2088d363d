/*
 * Runs parse_options over two tables of command lines: those it accepts, checked field by field,
 * and those it rejects, checked by their exact problem text.
 */
#include "options.h"

#include <gtest/gtest.h>

namespace {

// The accepted cases reach both ends of --days, 1 and 100000. They also repeat --csv, where the
// last value counts.
TEST(OptionsTest, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    int days;
    const char* mask;
    const char* csv;
    const char* html;
  } cases[] = {
      {{}, 0, "", "", ""},
      {{"--days", "7"}, 7, "", "", ""},
      {{"--days", "100000"}, 100000, "", "", ""},
      {{"--caller", "2:5020/*", "--days", "1"}, 1, "2:5020/*", "", ""},
      {{"--csv", "callers"}, 0, "", "callers", ""},
      {{"--csv", "days", "--csv", "files"}, 0, "", "files", ""},  // the last one counts
      {{"--html", "report.html", "--caller", "*"}, 0, "*", "", "report.html"},
  };
  for (const Case& c : cases) {
    StatOptions options;
    std::string problem;
    // ASSERT stops at the first refused line and prints its problem, since the fields checked
    // after it would mean nothing.
    ASSERT_TRUE(parse_options(c.args, &options, &problem)) << problem;
    EXPECT_EQ(c.days, options.days);
    EXPECT_EQ(c.mask, options.caller_mask);
    EXPECT_EQ(c.csv, options.csv_table);
    EXPECT_EQ(c.html, options.html_file);
  }
}

// Out-of-range, trailing and signed values of --days all share one message, which names the range.
TEST(OptionsTest, Problems) {
  struct Case {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--days"}, "--days needs a value"},
      {{"--days", "0"}, "--days takes a number of days from 1 to 100000"},
      {{"--days", "100001"}, "--days takes a number of days from 1 to 100000"},
      {{"--days", "7x"}, "--days takes a number of days from 1 to 100000"},
      {{"--days", "-7"}, "--days takes a number of days from 1 to 100000"},
      {{"--csv", "all"}, "--csv takes one of totals, files, missed, callers, days"},
      {{"--csv", "days", "--html", "x.html"}, "--csv and --html exclude each other"},
      {{"--html", ""}, "--html needs a file name"},
      {{"--caller"}, "--caller needs a value"},
      {{"-d", "7"}, "unknown argument \"-d\""},
      {{"--days=7"}, "unknown argument \"--days=7\""},
      {{"report"}, "unknown argument \"report\""},
  };
  for (const Case& c : cases) {
    StatOptions options;
    std::string problem;
    // Every case has at least one word, so args[0] names the failing case.
    EXPECT_FALSE(parse_options(c.args, &options, &problem)) << c.args[0];
    EXPECT_EQ(c.problem, problem);
  }
}

}  // namespace
