/*
 * Tests parse_srif, check_srif and parse_capped_speed on whole sample SRIF texts. Each test checks
 * the parsed fields or the outcome and message of the check.
 */
#include "srif_file.h"

#include <gtest/gtest.h>

namespace {

// What binkd 1.1a writes, byte for byte apart from the paths.
const char kBinkdSrif[] =
    "Sysop Cal Q Ler\n"
    "AKA 2:240/1.7@fidonet\n"
    "AKA 2:240/2@fidonet\n"
    "Baud 115200\n"
    "Time -1\n"
    "RequestList /var/spool/ftn/in/e7bcff9e.req\n"
    "ResponseList /var/spool/ftn/out/00f00001.rsp\n"
    "RemoteStatus UNPROTECTED\n"
    "SystemStatus UNLISTED\n"
    "CallerID 127.0.0.1\n"
    "SessionType OTHER\n";

// The sample parses and checks cleanly. Its second AKA line adds to Akas but not to MainAka, and
// Baud 115200 comes out capped to 65535.
TEST(SrifFileTest, ReadsWhatBinkdWrites) {
  SrifSession s = parse_srif(kBinkdSrif);
  EXPECT_EQ("Cal Q Ler", s.Sysop);
  EXPECT_EQ("2:240/1.7@fidonet", s.MainAka);
  EXPECT_EQ("115200", s.Baud);
  EXPECT_EQ("/var/spool/ftn/in/e7bcff9e.req", s.RequestList);
  EXPECT_EQ("/var/spool/ftn/out/00f00001.rsp", s.ResponseList);
  EXPECT_FALSE(s.Protected);
  EXPECT_EQ(s.Akas, (std::vector<std::string>{"2:240/1.7@fidonet", "2:240/2@fidonet"}));
  EXPECT_EQ(s.Listed, 0);
  EXPECT_EQ(s.CallerId, "127.0.0.1");
  SrifNumbers numbers;
  std::string problem;
  EXPECT_TRUE(check_srif(s, &numbers, &problem)) << problem;
  EXPECT_EQ(2, numbers.Caller.zone);
  EXPECT_EQ(240, numbers.Caller.net);
  EXPECT_EQ(1, numbers.Caller.node);
  EXPECT_EQ(7, numbers.Caller.point);
  EXPECT_EQ(65535, numbers.Speed);
}

// What qico-style mailers write for a session over IP: no Baud line, and
// the own address the caller called.
const char kQicoIpSrif[] =
    "Sysop Cal Q Ler\n"
    "AKA 2:240/1@fidonet\n"
    "OurAKA 2:5020/9.1@fidonet\n"
    "Password secret\n"
    "Mailer qico/0.59\n"
    "Site Somewhere\n"
    "RequestList /var/spool/ftn/in/e7bcff9e.req\n"
    "ResponseList /var/spool/ftn/out/00f00001.rsp\n"
    "RemoteStatus PROTECTED\n"
    "SystemStatus LISTED\n";

// Without a Baud line check_srif still succeeds, giving the same number a capped fast line gives.
// CalledAka comes only from an OurAKA line, as the first sample shows by leaving it empty.
TEST(SrifFileTest, ReadsWhatQicoStyleMailersWriteForIpSessions) {
  SrifSession s = parse_srif(kQicoIpSrif);
  EXPECT_FALSE(s.HasBaud);
  EXPECT_EQ("2:5020/9.1@fidonet", s.CalledAka);
  EXPECT_TRUE(s.Protected);
  SrifNumbers numbers;
  std::string problem;
  ASSERT_TRUE(check_srif(s, &numbers, &problem)) << problem;
  // An unknown speed is the fastest the processor holds: never refused.
  EXPECT_EQ(kUnknownSpeed, numbers.Speed);
  EXPECT_EQ(65535, numbers.Speed);
  EXPECT_EQ("", parse_srif(kBinkdSrif).CalledAka);
}

// The cases cover addresses gathered over two CR LF lines, a lower-case status word still matched,
// an unknown SystemStatus read as -1, and empty text left at the defaults.
TEST(SrifFileTest, WhatTheMailerSaysOfTheCaller) {
  struct Case {
    const char* text;
    const char* akas;
    int listed;
    bool protected_session;
  } cases[] = {
      {"AKA 1:2/3 4:5/6\r\nAKA 7:8/9\r\nSystemStatus listed\r\nRemoteStatus PROTECTED\r\n",
       "1:2/3 4:5/6 7:8/9", 1, true},
      {"SystemStatus UNLISTED\n", "", 0, false},
      {"SystemStatus OTHER\nRemoteStatus UNPROTECTED\n", "", -1, false},
      {"", "", -1, false},
  };
  for (const Case& c : cases) {
    const SrifSession s = parse_srif(c.text);
    std::string akas;
    // Joins Akas with single blanks so a whole list compares as one string.
    for (const std::string& aka : s.Akas) akas += (akas.empty() ? "" : " ") + aka;
    EXPECT_EQ(akas, c.akas) << c.text;
    EXPECT_EQ(s.Listed, c.listed) << c.text;
    EXPECT_EQ(s.Protected, c.protected_session) << c.text;
  }
}

// Lower-case keywords, CR LF endings and blanks around a value are all accepted, and blanks inside
// the sysop name stay.
TEST(SrifFileTest, CrLfLinesAnyLetterCaseAndExtraBlanks) {
  SrifSession s = parse_srif(
      "sysop   Ann Other  \r\n"
      "aka 1:2/3 1:2/4\r\n"
      "BAUD 9600\r\n"
      "requestlist /in/a.req\r\n"
      "RESPONSELIST /out/a.rsp\r\n"
      "RemoteStatus protected\r\n");
  EXPECT_EQ("Ann Other", s.Sysop);
  EXPECT_EQ("1:2/3", s.MainAka);
  EXPECT_EQ("9600", s.Baud);
  EXPECT_EQ("/in/a.req", s.RequestList);
  EXPECT_EQ("/out/a.rsp", s.ResponseList);
  EXPECT_TRUE(s.Protected);
}

// Each case edits the sample so that exactly one check fails, which shows that check's message.
// Both AKA lines must go, because dropping one would leave the other as the main address.
TEST(SrifFileTest, CheckNamesWhatIsMissingOrWrong) {
  struct Case {
    const char* drop;  // a line of kBinkdSrif to take out
    const char* replace_by;
    const char* problem;
  } cases[] = {
      {"RequestList /var/spool/ftn/in/e7bcff9e.req\n", "", "no RequestList in the SRIF file"},
      {"ResponseList /var/spool/ftn/out/00f00001.rsp\n", "", "no ResponseList in the SRIF file"},
      {"AKA 2:240/1.7@fidonet\nAKA 2:240/2@fidonet\n", "", "no AKA in the SRIF file"},
      {"AKA 2:240/1.7@fidonet\n", "AKA 2:240@fidonet\n",
       "the address \"2:240@fidonet\" in the SRIF file does not parse"},
      {"Baud 115200\n", "Baud\n", "the Baud value \"\" in the SRIF file is not a number"},
      {"Baud 115200\n", "Baud fast\n", "the Baud value \"fast\" in the SRIF file is not a number"},
  };
  for (const Case& c : cases) {
    std::string text = kBinkdSrif;
    text.replace(text.find(c.drop), std::string(c.drop).size(), c.replace_by);
    std::string problem;
    SrifNumbers numbers;
    EXPECT_FALSE(check_srif(parse_srif(text), &numbers, &problem)) << c.problem;
    EXPECT_EQ(c.problem, problem);
  }
}

// The cases cover the cap at and above 65535, a number far past 64 bits, zero, and text that is
// empty, signed or ends in letters.
TEST(CappedSpeedTest, FastLinesStayFast) {
  struct Case {
    const char* text;
    bool ok;
    unsigned speed;
  } cases[] = {{"9600", true, 9600},        {"65535", true, 65535},
               {"65536", true, 65535},      {"115200", true, 65535},
               {"99999999999999999999", true, 65535},
               {"0", true, 0},              {"", false, 0},
               {"-1", false, 0},            {"33600bps", false, 0}};
  for (const Case& c : cases) {
    // Starting at 1 rather than 0 shows that "0" really is written. Only accepted cases compare
    // the speed.
    std::uint16_t speed = 1;
    ASSERT_EQ(c.ok, parse_capped_speed(c.text, &speed)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.speed, speed) << c.text;
    }
  }
}

}  // namespace
