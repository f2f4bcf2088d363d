/*
 * Tests the command-line fields. The tests cover the order and form of --show, showing and then
 * setting the same values again, accepted assignments, refused ones that change nothing, and a
 * name given twice. Records are compared through encode_config, so one comparison covers every
 * field and also shows that no other field changed.
 */
#include "fields.h"

#include <gtest/gtest.h>

#include "sample_config.h"

namespace {

TEST(FieldsTest, ShowNamesEveryFieldInFileOrder) {
  // The names and order follow kFields, and the address is shown as zone:net/node.point.
  EXPECT_EQ("OwnAddress = 2:241/5.0\n"
            "SysopName = Eskil Mardenholt\n"
            "Logfile = FENWA.LOG\n"
            "Maxkb = 0\n"
            "Minbps = 300\n"
            "Maxfiles = 0\n"
            "Maxtime = 0\n"
            "SecureMaxkb = 0\n"
            "SecureMaxfiles = 0\n"
            "SecureMaxtime = 0\n",
            show_fields(new_configuration()));
}

// Every line that --show prints sets its field back to the value shown.
TEST(FieldsTest, ShownLinesAreAssignments) {
  const ConfigRecord original = distinct_config();
  std::vector<std::string> lines;
  const std::string shown = show_fields(original);
  // The shown text ends with a line end, so the loop ends at shown.size() without an empty last
  // line.
  for (std::size_t at = 0; at < shown.size();) {
    const std::size_t end = shown.find('\n', at);
    lines.push_back(shown.substr(at, end - at));
    at = end + 1;
  }
  // The lines are applied to a new configuration, so the result matches only if every field takes
  // back its shown value.
  ConfigRecord record = new_configuration();
  EXPECT_EQ("", apply_assignments(lines, &record));
  EXPECT_EQ(encode_config(original), encode_config(record));
}

TEST(FieldsTest, GoodAssignments) {
  struct Case {
    std::string assignment;
    void (*expect)(ConfigRecord&);
  } cases[] = {
      {"OwnAddress=1:234/5.6", [](ConfigRecord& r) { r.OwnAddress = {1, 234, 5, 6}; }},
      {"ownaddress=21:1/100", [](ConfigRecord& r) { r.OwnAddress = {21, 1, 100, 0}; }},
      // As binkd's "address" line writes it; FENWA.CNF keeps no domain.
      {"OwnAddress=2:5047/999@fidonet", [](ConfigRecord& r) { r.OwnAddress = {2, 5047, 999, 0}; }},
      {"OwnAddress=21:1/100.7@fsxnet", [](ConfigRecord& r) { r.OwnAddress = {21, 1, 100, 7}; }},
      {"OWNADDRESS = 65535:65535/65535.65535",
       [](ConfigRecord& r) { r.OwnAddress = {65535, 65535, 65535, 65535}; }},
      {"SysopName=Ada Q. Lovelace", [](ConfigRecord& r) { r.SysopName = "Ada Q. Lovelace"; }},
      {"sysopname=" + std::string(34, 'N'),
       [](ConfigRecord& r) { r.SysopName = std::string(34, 'N'); }},
      {"Logfile=/var/log/fenwa=x.log", [](ConfigRecord& r) { r.Logfile = "/var/log/fenwa=x.log"; }},
      {"Logfile=" + std::string(79, 'L'), [](ConfigRecord& r) { r.Logfile = std::string(79, 'L'); }},
      {"Maxkb=0", [](ConfigRecord& r) { r.Maxkb = 0; }},
      {"MINBPS=65535", [](ConfigRecord& r) { r.Minbps = 65535; }},
      {"maxFiles = 1", [](ConfigRecord& r) { r.Maxfiles = 1; }},
      {"Maxtime=00045", [](ConfigRecord& r) { r.Maxtime = 45; }},
      {"SecureMaxkb=5000", [](ConfigRecord& r) { r.SecureMaxkb = 5000; }},
      {"SecureMaxfiles=99", [](ConfigRecord& r) { r.SecureMaxfiles = 99; }},
      {"SecureMaxtime=180", [](ConfigRecord& r) { r.SecureMaxtime = 180; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    ConfigRecord record = distinct_config();
    ConfigRecord expected = distinct_config();
    c.expect(expected);
    EXPECT_EQ("", apply_assignments({c.assignment}, &record));
    EXPECT_EQ(encode_config(expected), encode_config(record));
  }
}

// A bad assignment anywhere changes no field, the good ones before it
// included, and names what is wrong.
TEST(FieldsTest, BadAssignmentsChangeNothing) {
  // Follows the order of kFields, because field_names joins them in that order.
  const std::string names =
      " (the fields: OwnAddress, SysopName, Logfile, Maxkb, Minbps, Maxfiles, Maxtime, "
      "SecureMaxkb, SecureMaxfiles, SecureMaxtime)";
  struct Case {
    std::string assignment, problem;
  } cases[] = {
      {"Maxfiles", "\"Maxfiles\" is not NAME=VALUE"},
      {"Maxfile=1", "no field is named \"Maxfile\"" + names},
      {"=1", "no field is named \"\"" + names},
      {"Zone=2", "no field is named \"Zone\"" + names},
      {"Maxfiles=", "Maxfiles: \"\" is not a number from 0 to 65535"},
      {"Maxfiles=65536", "Maxfiles: \"65536\" is not a number from 0 to 65535"},
      {"Maxfiles=100000", "Maxfiles: \"100000\" is not a number from 0 to 65535"},
      {"Maxfiles=12abc", "Maxfiles: \"12abc\" is not a number from 0 to 65535"},
      {"Maxfiles=-1", "Maxfiles: \"-1\" is not a number from 0 to 65535"},
      {"Maxfiles=1 2", "Maxfiles: \"1 2\" is not a number from 0 to 65535"},
      {"SysopName=", "SysopName: the value is empty"},
      {"SysopName=" + std::string(35, 'N'),
       "SysopName: \"" + std::string(35, 'N') + "\" is longer than 34 characters"},
      {"Logfile=" + std::string(80, 'L'),
       "Logfile: \"" + std::string(80, 'L') + "\" is longer than 79 characters"},
  };
  // Blanks anywhere, a missing part, a part that is not a number, a point of 65536, a zone of
  // 70000, an extra part, a domain placed before the address, and an empty value are all refused.
  const std::vector<std::string> bad_addresses = {
      "2:241/5.",  "2:241", "2/241:5", "2:241/5.0.1", ":241/5", "2:/5",
      "2:241/",    "2:241/x", "2:241/5.65536", "70000:1/1", "2:241:1/5", "",
      "2:241/5 @fidonet", "2:241/5@fido net", "fidonet@2:241/5",
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const std::string& a : bad_addresses)
    all.push_back({"OwnAddress=" + a,
                   "OwnAddress: \"" + a + "\" is not an address zone:net/node.point[@domain]"});
  for (const Case& c : all) {
    SCOPED_TRACE(c.assignment);
    ConfigRecord record = distinct_config();
    // Two good assignments come before the bad one. The record must still equal distinct_config,
    // because apply_assignments works on a copy and keeps it only when every assignment passes.
    EXPECT_EQ(c.problem, apply_assignments({"Maxkb=7", "OwnAddress=1:2/3", c.assignment}, &record));
    EXPECT_EQ(encode_config(distinct_config()), encode_config(record));
  }
}

TEST(FieldsTest, ANameGivenTwiceKeepsItsLastValue) {
  ConfigRecord record = distinct_config();
  // Names match in any letter case, so "maxfiles" replaces the earlier Maxfiles value, and 4 wins.
  ASSERT_EQ("", apply_assignments({"Maxfiles=3", "Maxkb=9", "maxfiles=4"}, &record));
  EXPECT_EQ(4, record.Maxfiles);
  EXPECT_EQ(9, record.Maxkb);
}

}  // namespace
