/*
 * Tests the list formatting functions with the local zone fixed: dates, the dropping of control
 * bytes, the ten-column size, word wrapping, whole entries and headings compared byte for byte,
 * and a check over random input that every line fits 79 columns and ends in CR LF. The fixture
 * sets the zone before each test, so the expected dates hold on any machine and a test that
 * changes the zone does not affect the next.
 */
#include "list_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>

namespace {

// 2001-02-03 04:05:06 UTC.
constexpr std::int64_t kSomeTime = 981173106;

class ListFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // tzset() makes the C library read TZ again; without it the local time functions may keep the
    // zone they saw first.
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST_F(ListFormatTest, Dates) {
  EXPECT_EQ("2001-02-03", list_date(kSomeTime));
  EXPECT_EQ("2001-02-03 04:05", list_date_and_time(kSomeTime));
}

// The dates known by their days agree with a conversion of every time, in
// zones with summer time, with half-hour offsets and with both.
TEST_F(ListFormatTest, DatesByTheDayAgreeWithEachConversion) {
  std::mt19937 random(3);
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata",
                           "Australia/Lord_Howe", "Pacific/Apia"}) {
    setenv("TZ", zone, 1);
    tzset();
    // A fresh ListDates for each zone: the days it has cached were cut by the zone that was set
    // when it converted them.
    ListDates dates;
    for (int i = 0; i < 20000; ++i) {
      // Around the changes of summer time of some years, and anywhere.
      const std::int64_t time = i % 2 ? static_cast<std::int64_t>(random() % 2000000000)
                                      : 1300000000 + static_cast<std::int64_t>(random() % 40000000);
      ASSERT_EQ(list_date(time), dates.date(time)) << zone << " " << time;
    }
  }
}

TEST_F(ListFormatTest, TextLosesControlBytesOnly) {
  EXPECT_EQ("a b", list_text("a\tb"));
  // ESC, BEL, DEL, CR and LF all vanish, while the printable "[2J" after the ESC stays.
  EXPECT_EQ("[2Jclear", list_text("\x1b[2J\x07" "clear\x7f\r\n"));
  EXPECT_EQ("\x80\xa0\xff", list_text("\x80\xa0\xff"));
  // Built with an explicit length so that the leading NUL is part of the text; a plain literal
  // would end at it.
  EXPECT_EQ("", list_text(std::string("\0\x01\x1f", 3)));
}

TEST_F(ListFormatTest, SizeFitsTenColumns) {
  EXPECT_EQ("         0", size_column(0));
  // Ten digits are the widest byte count that fits; 10000000000 / 1024 = 9765625 exactly, so the
  // next value is shown in k.
  EXPECT_EQ("9999999999", size_column(9999999999ULL));
  EXPECT_EQ("  9765625k", size_column(10000000000ULL));
  // (2^64 - 1) / 2^40 rounds down to 16777215 T; only the last nine columns are compared, and the
  // width is checked separately.
  EXPECT_EQ("16777215T", size_column(UINT64_MAX).substr(1));
  EXPECT_EQ(10u, size_column(UINT64_MAX).size());
}

TEST_F(ListFormatTest, WrapsAtBlanksOrWhereAWordFillsTheLine) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ((Lines{"one two", "three"}), wrap_text("one two three", 9));
  EXPECT_EQ((Lines{"one two", "three"}), wrap_text("  one two   three  ", 7));
  EXPECT_EQ((Lines{"abcdefghi", "jk"}), wrap_text("abcdefghijk", 9));
  // The blank after "a" is the last place to break, so "a" stands alone and the ten-letter word is
  // then cut at nine.
  EXPECT_EQ((Lines{"a", "bcdefghij", "k"}), wrap_text("a bcdefghijk", 9));
  EXPECT_EQ(Lines{}, wrap_text("   ", 9));
}

TEST_F(ListFormatTest, EntriesByteForByte) {
  std::string out;
  ListDates dates;
  append_file_entry({"README.TXT", 1234, kSomeTime, ""}, dates, &out);
  // The description starts after 35 columns (12 for the name, a blank, 10 for the size, a blank,
  // 10 for the date, a blank), leaving 44: adding " wrap" to the first line would make it 45.
  append_file_entry({"GAME.ZIP", 5000000000ULL, kSomeTime,
                     "A game with a description long enough to wrap at the edge\nLine two\n"},
                    dates, &out);
  // A name wider than 12 columns gets a line of its own; the tab becomes a blank and the ESC is
  // dropped.
  append_file_entry({"A_NAME_LONGER_THAN_TWELVE.ZIP", 7, kSomeTime, "Its\tdescription\x1b\n"},
                    dates, &out);
  const std::string long_name(100, 'N');
  append_file_entry({long_name, 7, kSomeTime, ""}, dates, &out);
  EXPECT_EQ(
      "README.TXT         1234 2001-02-03\r\n"
      "GAME.ZIP     5000000000 2001-02-03 A game with a description long enough to\r\n"
      "                                   wrap at the edge\r\n"
      "                                   Line two\r\n"
      "A_NAME_LONGER_THAN_TWELVE.ZIP\r\n"
      "                      7 2001-02-03 Its description\r\n" +
          std::string(79, 'N') + "\r\n" + std::string(21, 'N') +
          "\r\n"
          "                      7 2001-02-03\r\n",
      out);
  out.clear();
  append_heading("Games", &out);
  // The dashes follow the heading's width: five under "Games", and 79 under the heading wrapped
  // into 79 and 21.
  append_heading(std::string(100, 'H'), &out);
  EXPECT_EQ("Games\r\n-----\r\n" + std::string(79, 'H') + "\r\n" + std::string(21, 'H') +
                "\r\n" + std::string(79, '-') + "\r\n",
            out);
}

// Whatever names and descriptions come in, every line fits 79 columns,
// ends in CR LF and holds no other control byte.
TEST_F(ListFormatTest, NoLineWiderThan79AndNoControlBytes) {
  std::mt19937 random(11);
  auto text = [&random](std::size_t max) {
    std::string s(random() % (max + 1), ' ');
    for (char& c : s) {
      const unsigned roll = random() % 100;
      // About 15% blanks, 5% bytes below 0x20 (CR and LF among them) and the rest 0x21 to 0xFF,
      // which includes DEL.
      c = roll < 15 ? ' ' : roll < 20 ? static_cast<char>(random() % 0x20)
                                      : static_cast<char>(0x21 + random() % 0xDF);
    }
    return s;
  };
  std::string out;
  ListDates dates;
  for (int i = 0; i < 2000; ++i) {
    std::string name = text(190), description;
    if (name.empty()) name = "X";
    for (unsigned n = random() % 4; n > 0; --n) description += text(300) + "\n";
    append_file_entry({name, random() * static_cast<std::uint64_t>(random()),
                       static_cast<std::int64_t>(random()), description},
                      dates, &out);
    // The appended "x" keeps each heading from being empty or all blanks.
    append_heading(text(200) + "x", &out);
  }
  std::size_t start = 0, end;
  while ((end = out.find("\r\n", start)) != std::string::npos) {
    const std::string line = out.substr(start, end - start);
    ASSERT_LE(line.size(), kListWidth) << line;
    for (char c : line)
      ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << line;
    start = end + 2;
  }
  // Everything after the last CR LF would be left over here, so this fails unless the output ends
  // with a complete line.
  EXPECT_EQ(out.size(), start);
}

}  // namespace
