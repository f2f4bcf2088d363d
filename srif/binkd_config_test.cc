#include "binkd_config.h"

#include <gtest/gtest.h>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

// Lines as binkd 1.1 takes them; what binkd -d shows of each is in the
// comment.
const char kConfig[] =
    "domain fidonet /var/spool/ftn/outb 2\n"
    "domain fido alias-for fidonet\n"
    "domain othernet /var/spool/ftn/other 21\n"
    "address 2:241/5@fidonet 21:1/100@othernet\n"
    "NODE 2:240/2@fidonet - Sesam42\n"
    "node 2:240/2@fidonet - Other\n"                    // the first password stands
    "node 2:240/3 -\n"                                  // listed, no password
    "node 2:240/4 -nr -ip host.example \"Pw 4\" # x\n"  // options, a quoted password
    "node 2:240/5@fido - Pw5,Pk5,Out5\n"                // an alias; in, packet, out
    "node 2:240/6 - ,Pk6\n"                             // no incoming password
    "node 2:240/7 host -md Pw7\n"                       // an option after the hosts
    "node 2:240/8.1 -bw 10k/20k - Pw8\n"                // an option with a value
    "node 2:240/9 -pipe \"nc *H *I\" - Pw9\n"
    "node 2:240/10 - !\n"                               // no password check
    "node 240/11 - Pw11\n"                              // 3D: zone of the main address
    "node 12 - Pw12\n"                                  // 2D: net as well
    "node 21:1/7 - Pw217\n"                             // the domain of zone 21
    "node 2:240/13@unknown - Pw13\n"
    "node 2:240/14\n"
    "node 2:240/15 -\t-\n"
    "defnode -nr * Secret\n"                            // never a password
    "   # node 2:240/16 - Commented\n"
    "node bogus - Pw\n"
    "sysname \"Node # 1\"\n";

TEST(BinkdConfigTest, WhichAddressesHaveAPassword) {
  BinkdConfig config;
  std::string problem;
  ASSERT_TRUE(config.read_text(kConfig, "binkd.cfg", &problem)) << problem;
  struct Case {
    const char* aka;
    bool password;
  } cases[] = {
      {"2:240/2@fidonet", true},    {"2:240/2", true},            {"2:240/2@fido", true},
      {"2:240/2.0@fidonet", true},  {"2:240/2@othernet", false},  {"2:240/2.1@fidonet", false},
      {"2:240/3@fidonet", false},   {"2:240/4@fidonet", true},    {"2:240/5@fidonet", true},
      {"2:240/6@fidonet", false},   {"2:240/7@fidonet", true},    {"2:240/8.1@fidonet", true},
      {"2:240/8@fidonet", false},   {"2:240/9@fidonet", true},    {"2:240/10@fidonet", false},
      {"2:240/11@fidonet", true},   {"2:241/12@fidonet", true},   {"21:1/7@othernet", true},
      {"21:1/7", true},             {"21:1/7@fidonet", false},    {"2:1/7@fidonet", false},
      {"2:240/13@unknown", true},   {"2:240/13@fidonet", false},  {"2:240/14@fidonet", false},
      {"2:240/15@fidonet", false},  {"2:240/16@fidonet", false},  {"9:9/9@fidonet", false},
      {"bogus", false},             {"240/2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(config.has_password(c.aka), c.password) << c.aka;
}

// A path as binkd's configuration writes it: a backslash (Windows) doubled.
std::string escaped(const std::string& path) {
  std::string text;
  for (char c : path) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return text;
}

TEST(BinkdConfigTest, IncludesAndPasswordFiles) {
  ScratchDir dir;
  write_file(dir.file("binkd.cfg"),
             "domain fidonet /out 2\n"
             "address 2:241/5@fidonet\n"
             "include " + escaped(dir.file("links.inc")) + "\n"
             "node 2:240/21 - -\n");
  write_file(dir.file("links.inc"),
             "node 2:240/20 - Twenty\r\n"
             "passwords " + escaped(dir.file("passwords.lst")) + "\r\n");
  write_file(dir.file("passwords.lst"),
             "password 2:240/21 TwentyOne\n"
             "2:240/22 TwentyTwo,pkt\n"
             "2:240/20 NotThisOne\n"
             "garbage\n"
             "2:240/23 -\n"
             "2:240/24");
  BinkdConfig config;
  std::string problem;
  ASSERT_TRUE(config.read(dir.file("binkd.cfg"), &problem)) << problem;
  for (const char* aka : {"2:240/20", "2:240/21", "2:240/22"})
    EXPECT_TRUE(config.has_password(aka)) << aka;
  for (const char* aka : {"2:240/23", "2:240/24", "2:241/5"})
    EXPECT_FALSE(config.has_password(aka)) << aka;

  // A file that cannot be read, or includes without end, fails the whole.
  // "{self}" stands for the file's own path.
  const std::string self = dir.file("broken.cfg");
  struct Case {
    std::string config;
    std::string problem;
  } cases[] = {
      {"include missing.inc\n", "cannot read missing.inc"},
      {"\ninclude\n", "broken.cfg line 2: include names no file"},
      {"passwords /nonexistent/pw.lst\n",
       "broken.cfg line 1: cannot read the passwords file /nonexistent/pw.lst"},
      {"include {self}\n", "includes nested deeper than 8"},
      {"include .\n", "cannot read ."},
  };
  for (Case& c : cases) {
    const std::size_t at = c.config.find("{self}");
    if (at != std::string::npos) c.config.replace(at, 6, escaped(self));
    write_file(self, c.config);
    BinkdConfig broken;
    EXPECT_FALSE(broken.read(self, &problem)) << c.config;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// What the processor is told, with binkd's configuration and without.
TEST(BinkdConfigTest, WhatTheCallerProved) {
  BinkdConfig config;
  std::string problem;
  ASSERT_TRUE(config.read_text(kConfig, "binkd.cfg", &problem)) << problem;
  const std::string kNoneHasOne =
      "binkd marked the session PROTECTED, but no address the caller presented has a password "
      "in binkd's configuration: none counts as Protected";
  const std::string kCannotTell =
      "binkd marked the session PROTECTED, but the caller presented 2 addresses and without "
      "--binkd-config the bridge cannot tell which it proved: none counts as Protected";
  struct Case {
    std::vector<std::string> akas;
    bool protected_session;
    int system_listed;
    bool with_config;
    const char* proved;
    const char* listed;  // "?" when not known
    std::string note;
  } cases[] = {
      // The link that also claims another node's point, in both orders.
      {{"2:240/2@fidonet", "2:5020/1.99@fidonet"}, true, 1, true, "2:240/2@fidonet",
       "2:240/2@fidonet", ""},
      {{"2:5020/1.99@fidonet", "2:240/2@fidonet"}, true, 1, true, "2:240/2@fidonet",
       "2:240/2@fidonet", ""},
      {{"2:240/2@fidonet", "2:240/4@fidonet", "2:240/3@fidonet"}, true, 1, true,
       "2:240/2@fidonet 2:240/4@fidonet", "2:240/2@fidonet 2:240/4@fidonet", ""},
      // A stranger claiming a passwordless node's address: binkd says
      // LISTED, but nobody proved it.
      {{"2:240/3@fidonet"}, false, 1, true, "", "", ""},
      {{"2:240/3@fidonet"}, false, 1, false, "", "", ""},
      {{"2:240/2@fidonet"}, false, 1, true, "", "", ""},  // no password given
      {{"2:240/3@fidonet"}, true, 1, true, "", "", kNoneHasOne},
      // Without the configuration: one address is what was proved.
      {{"2:240/2@fidonet"}, true, 1, false, "2:240/2@fidonet", "2:240/2@fidonet", ""},
      {{"2:240/2@fidonet", "2:5020/1.99@fidonet"}, true, 1, false, "", "", kCannotTell},
      {{"2:240/1@fidonet", "1:2/3@fidonet"}, false, 0, false, "", "", ""},
      {{"2:240/1@fidonet"}, false, -1, false, "", "?", ""},
      {{"2:240/1@fidonet"}, false, -1, true, "", "", ""},
  };
  for (const Case& c : cases) {
    SrifSession session;
    session.Akas = c.akas;
    session.Protected = c.protected_session;
    session.Listed = c.system_listed;
    session.CallerId = "127.0.0.1";
    std::string note;
    const CallerReport report = caller_report(session, c.with_config ? &config : nullptr, &note);
    const std::string shown = joined(c.akas) + (c.with_config ? " with" : " without");
    EXPECT_EQ(report.Akas, c.akas) << shown;
    EXPECT_EQ(joined(report.Proved), c.proved) << shown;
    EXPECT_EQ(report.ListedKnown ? joined(report.Listed) : "?", c.listed) << shown;
    EXPECT_EQ(report.CallerId, "127.0.0.1");
    EXPECT_EQ(note, c.note) << shown;
  }
}

}  // namespace
