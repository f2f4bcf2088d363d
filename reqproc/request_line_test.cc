/*
 * Tests the request-list reader by writing raw bytes to a scratch file, reading them back through
 * RequestListReader and comparing every handed-out line, rendered as text, with an expected list.
 * Three table-driven tests cover names of up to 14 characters read in 254-byte pieces, long names
 * and names past kMaxRequestedName, and the password and update-time options. Each case carries a
 * description that is printed when its comparison fails.
 */
#include "request_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

// Every line the reader hands out, in a form that reads well in a failure.
std::vector<std::string> read_all(const std::string& bytes) {
  ScratchDir dir;
  write_file(dir.file("request.req"), bytes);
  // Binary mode hands the CR, LF and NUL bytes of a case to the reader exactly as written.
  std::FILE* f = std::fopen(dir.file("request.req").c_str(), "rb");
  std::vector<std::string> out;
  if (!f) {
    ADD_FAILURE() << "cannot read the request list back";
    return out;
  }
  RequestListReader reader(f);
  RequestLine line;
  // The same RequestLine is reused, but next assigns a fresh one for each name, so no password or
  // time carries over from the line before.
  while (reader.next(&line)) {
    // The brackets make an empty name visible, as in the empty-line and leading-blank cases; the
    // password always prints before the time, whatever order the input used.
    std::string shown = "[" + line.Name + "]";
    if (line.TooLong) shown += " too long";
    if (line.HasPassword) shown += " !" + line.Password;
    if (line.Update == UpdateTest::kNewerThan) shown += " +" + std::to_string(line.UpdateTime);
    if (line.Update == UpdateTest::kNotNewerThan) shown += " -" + std::to_string(line.UpdateTime);
    out.push_back(shown);
  }
  std::fclose(f);
  return out;
}

using Lines = std::vector<std::string>;

TEST(RequestListReaderTest, ShortNamesAsTheyHaveAlwaysBeenRead) {
  // "A " plus 253 x is one byte more than a 254-byte piece: the first piece holds "A " and 252 x,
  // so the last x begins the next piece, which reads as "[XB]".
  const std::string x253(253, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"fourteen characters and CR", "fourteen.chars\r\n", {"[FOURTEEN.CHARS]"}},
      {"a blank ends the name", "X trailing words\r\n", {"[X]"}},
      {"bare LF without a blank", "bare-lf\n", {}},
      {"bare LF after a blank", "bare-lf \n", {"[BARE-LF]"}},
      {"empty line", "\r\n", {"[]"}},
      {"leading blank", " NAME\r\n", {"[]"}},
      {"last line without LF", "A\r\nLAST", {"[A]"}},
      {"last line with CR only", "A\r\nLAST\r", {"[A]"}},
      {"NUL ends the text", std::string("A\0B \r\n", 6), {}},
      {"NUL behind the name", std::string("AB\0 \r\n", 6), {}},
      {"metacommand", "%HELP\r\n", {"[%HELP]"}},
      {"each piece of a long line is a line of its own",
       "A " + x253 + "B\r\nC\r\n", {"[A]", "[XB]", "[C]"}},
      {"a further piece may begin with a long name",
       "A " + x253 + std::string(20, 'y') + "\r\nC\r\n", {"[A]", "[X" + std::string(20, 'Y') + "]", "[C]"}},
      {"a long name in a further piece ends at a blank or TAB",
       "A " + x253 + std::string(20, 'y') + "\t!pw +5 more\r\n",
       {"[A]", "[X" + std::string(20, 'Y') + "] !pw +5"}},
      {"a further piece with a long name ends its line",
       "A " + x253 + std::string(20, 'y') + " " + std::string(300, 'z') + "\r\nC\r\n",
       {"[A]", "[X" + std::string(20, 'Y') + "]", "[C]"}},
      {"a further piece without a name end is skipped", "A " + x253 + std::string(20, 'y') + "\n",
       {"[A]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lines, read_all(c.bytes)) << c.what;
}

TEST(RequestListReaderTest, LongNamesAndNamesTooLongForTheIndex) {
  // A name of exactly kMaxRequestedName characters is handed out whole; one more character cuts it
  // to that length and marks it too long, so both print as capitals.
  const std::string longest(kMaxRequestedName, 'n');
  const std::string too_long(kMaxRequestedName + 1, 'n');
  const std::string capitals(kMaxRequestedName, 'N');
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"fifteen characters", "FIFTEEN.CHARS.X\r\nB\r\n", {"[FIFTEEN.CHARS.X]", "[B]"}},
      {"long name with options", "a-long-file-name.tar.gz !Secret +1700000000\r\n",
       {"[A-LONG-FILE-NAME.TAR.GZ] !Secret +1700000000"}},
      {"long name ends at a blank on a bare LF line", "a-long-file-name.txt x\n",
       {"[A-LONG-FILE-NAME.TXT]"}},
      {"long name on a bare LF line without a blank", "a-long-file-name.txt\n", {}},
      {"the longest name", longest + "\r\nB\r\n", {"[" + capitals + "]", "[B]"}},
      {"one longer", too_long + "\r\nB\r\n", {"[" + capitals + "] too long", "[B]"}},
      {"a megabyte: answered once, the rest is no name",
       std::string(1 << 20, 'n') + " C\r\nB\r\n", {"[" + capitals + "] too long", "[B]"}},
      {"a long line with a blank past the first piece",
       std::string(300, 'n') + " C\r\n", {"[" + capitals + "] too long"}},
      {"a long line without blank or CR is skipped", std::string(300, 'n') + "\nB\r\n",
       {"[B]"}},
      {"a long last line without LF", longest + "\r", {}},
      {"a long name behind a long line is read whole",
       longest + " " + std::string(100, 'z') + "\r\n", {"[" + capitals + "]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lines, read_all(c.bytes)) << c.what;
}

// A time of 18 digits is read but 19 are not, and only the first password and the first readable
// time count; a bare "!" is no password.
TEST(RequestListReaderTest, PasswordsAndUpdateTimes) {
  struct Case {
    const char* line;
    const char* read;
  } cases[] = {
      {"F !pw +5\r\n", "[F] !pw +5"},
      {"F -5 !pw\r\n", "[F] !pw -5"},
      {"F\t!pw\r\n", "[F] !pw"},  // a TAB separates words like a blank
      {"F\t+5\t!pw\r\n", "[F] !pw +5"},
      {"a-long-file-name.zip\t!pw\n", "[A-LONG-FILE-NAME.ZIP] !pw"},
      {"F  !pw   +5  \r\n", "[F] !pw +5"},
      {"F +\r\n", "[F]"},
      {"F +12x\r\n", "[F]"},
      {"F +1234567890123456789\r\n", "[F]"},  // more than a time can be
      {"F +123456789012345678\r\n", "[F] +123456789012345678"},
      {"F -0\r\n", "[F] -0"},
      {"F +1 -2 +3\r\n", "[F] +1"},
      {"F ! +7\r\n", "[F] +7"},
      {"F !one !two\r\n", "[F] !one"},
      {"F +5\rlater words\r\n", "[F] +5"},
      {"F words !pw\r\n", "[F] !pw"},
  };
  // Every case must yield exactly one line, so a CR ends the options and words behind it are not
  // read.
  for (const Case& c : cases) EXPECT_EQ(Lines{c.read}, read_all(c.line)) << c.line;
}

}  // namespace
