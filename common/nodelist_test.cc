/*
 * Checks the nodelist reader against the sample list and small hand-made texts: parse_nodelist
 * fills entries and numbered problems, and the entry helpers are tried on what it yields or on
 * entries built in place. The nodes-file tests encode parsed entries with encode_nodes and read
 * them back with look_up_nodes_in, including texts that are cut short, forged or damaged. The
 * helper parsed() gathers both outputs of one parse, and entry_of() finds an entry by comparing
 * addresses as text.
 */
#include "nodelist.h"

#include <gtest/gtest.h>

#include "make_address.h"
#include "sample_nodelist.h"

namespace {

// Writes all four parts, point included, so 2:5020/1 prints as 2:5020/1.0; the same text serves as
// the comparison key in entry_of() and as the failure message.
std::string address_text(const FidoAddress& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) +
         "." + std::to_string(a.point);
}

struct Parsed {
  std::vector<NodeEntry> Entries;
  std::vector<NodelistProblem> Problems;
};

Parsed parsed(const std::string& text) {
  Parsed out;
  parse_nodelist(text, &out.Entries, &out.Problems);
  return out;
}

// A linear search that returns nullptr when no entry has the address, which the tests use to check
// that rejected lines left no entry behind.
const NodeEntry* entry_of(const Parsed& list, const FidoAddress& a) {
  for (const NodeEntry& entry : list.Entries)
    if (address_text(entry.Address) == address_text(a)) return &entry;
  return nullptr;
}

TEST(NodelistTest, EveryLineGetsItsAddressAndKind) {
  const Parsed list = parsed(kSampleNodelist);
  struct Case {
    FidoAddress address;
    const char* kind;  // nullptr: not in the list
    const char* name;
  } cases[] = {
      {address(1, 1, 0), "Zone", "North_America"},
      {address(1, 10, 0), "Region", "California"},
      {address(1, 10, 5), "Node", "Regional_BBS"},  // a node of the region
      {address(2, 2, 0), "Zone", "Europe"},
      {address(2, 5020, 0), "Host", "Moscow_Net"},
      {address(2, 5020, 100), "Hub", "Hub_100"},
      {address(2, 5020, 1), "Node", "Listed_Link"},
      {address(2, 5020, 2), "Pvt", "Private_Node"},
      {address(2, 5020, 3), "Hold", "Held_Node"},
      {address(2, 5020, 4), "Down", "Down_Node"},
      {address(2, 240, 0), "Host", "Some_Net"},
      {address(2, 240, 3), "Node", "Dialup_Only"},
      {address(2, 5020, 1, 1), "Point", "Point_One"},
      {address(2, 5020, 1, 2), "Point", "Point_Two"},
      {address(2, 240, 2, 7), "Point", "Point_Seven"},
      {address(2, 5021, 2), "Node", "First_Of_Two"},  // the first line of an address stands
      {address(2, 5020, 7), nullptr, nullptr},        // the line with an unknown keyword
      {address(2, 5020, 1, 3), nullptr, nullptr},     // a point nobody lists
      {address(2, 5021, 3), nullptr, nullptr},        // too few fields
  };
  // A null kind marks an address that must be absent: the line with an unknown keyword, the
  // unlisted point and the line with too few fields all yield no entry.
  for (const Case& c : cases) {
    const NodeEntry* entry = entry_of(list, c.address);
    if (!c.kind) {
      EXPECT_EQ(entry, nullptr) << address_text(c.address);
      continue;
    }
    // ASSERT ends this test on a missing entry, since the next lines dereference it.
    ASSERT_NE(entry, nullptr) << address_text(c.address);
    EXPECT_STREQ(node_kind_word(entry->Kind), c.kind) << address_text(c.address);
    EXPECT_EQ(entry->Name, c.name);
  }
  // The total guards against entries the cases do not name: the sample yields exactly 20.
  EXPECT_EQ(list.Entries.size(), 20u);
}

TEST(NodelistTest, LinesThatAreNoNodelistLinesAreNamedByNumber) {
  const Parsed list = parsed(kSampleNodelist);
  // Problems come in line order, each with the line number in the sample where it was found; a
  // repeated address names the earlier line in its text, and its first line is the one kept as an
  // entry.
  ASSERT_EQ(list.Problems.size(), 4u);
  EXPECT_EQ(list.Problems[0].Line, 9);
  EXPECT_EQ(list.Problems[0].Text, "unknown keyword \"Nub\"");
  EXPECT_EQ(list.Problems[1].Line, 23);
  EXPECT_EQ(list.Problems[1].Text, "the number is not one from 0 to 65535");
  EXPECT_EQ(list.Problems[2].Line, 28);
  EXPECT_EQ(list.Problems[2].Text, "2:5021/2.0 is listed before, on line 27");
  EXPECT_EQ(list.Problems[3].Line, 29);
  EXPECT_EQ(list.Problems[3].Text, "a nodelist line has at least seven fields separated by \",\"");
}

// A node line needs a Zone line before it, and a Point line needs a Boss line; a node line after a
// Boss block ends that block, so a later Point line is out of place again. A keyword holding a
// control byte is reported with that byte written as an escape, so the problem text carries no raw
// control byte.
TEST(NodelistTest, LinesOutOfPlace) {
  struct Case {
    const char* text;
    const char* problem;
  } cases[] = {
      {",1,A,B,C,D,300\n", "a node line before any Zone line"},
      {"Host,5020,A,B,C,D,300\n", "a node line before any Zone line"},
      {"Zone,2,A,B,C,D,300\nPoint,1,A,B,C,D,300\n", "a Point line before any Boss line"},
      // A node line ends the point list before it.
      {"Zone,2,A,B,C,D,300\nBoss,2:2/1\n,5,A,B,C,D,300\nPoint,1,A,B,C,D,300\n",
       "a Point line before any Boss line"},
      {"Boss,2:5020/1.4\n", "a Boss line names a node: Boss,zone:net/node"},
      {"Boss,2:5020/1,x\n", "a Boss line names a node: Boss,zone:net/node"},
      {"Zone,2,A\x1b[2J,B,C,D,300\nzz\x07,1\n", "unknown keyword \"zz\\x07\""},
  };
  // Only the last problem is compared: it belongs to the line that is out of place, whatever an
  // earlier line reported.
  for (const Case& c : cases) {
    const Parsed list = parsed(c.text);
    ASSERT_FALSE(list.Problems.empty()) << c.text;
    EXPECT_EQ(list.Problems.back().Text, c.problem) << c.text;
  }
}

// A Ctrl-Z byte ends the text: the node line after it is neither parsed nor reported, which leaves
// the one entry of the Zone line.
TEST(NodelistTest, TextAfterCtrlZIsNotRead) {
  const Parsed list = parsed("Zone,2,A,B,C,D,300\n\x1A,1,A,B,C,D,300\n");
  EXPECT_EQ(list.Entries.size(), 1u);
  EXPECT_TRUE(list.Problems.empty());
}

// A Down node is kept as an entry but does not count as listed; Hold, Pvt and Point entries do.
TEST(NodelistTest, DownIsNotListedHoldAndPvtAre) {
  const Parsed list = parsed(kSampleNodelist);
  EXPECT_FALSE(entry_is_listed(*entry_of(list, address(2, 5020, 4))));
  EXPECT_TRUE(entry_is_listed(*entry_of(list, address(2, 5020, 3))));
  EXPECT_TRUE(entry_is_listed(*entry_of(list, address(2, 5020, 2))));
  EXPECT_TRUE(entry_is_listed(*entry_of(list, address(2, 5020, 1, 1))));
}

// Flags match without regard to letter case and by whole name, so IB does not match IBN, and a
// flag with a value after a colon matches by its name. Flags after U are user flags and must be
// asked for with the "U," prefix: ENC alone is not found, CM before U is no user flag, and an
// empty user name matches nothing.
TEST(NodelistTest, Flags) {
  NodeEntry entry;
  entry.Flags = "CM,IBN:host.example:24554,INA:x,U,ENC,XYZ";
  struct Case {
    const char* flag;
    bool has;
  } cases[] = {
      {"CM", true},    {"cm", true},      {"IBN", true},   {"INA", true},
      {"ENC", false},  // a user flag is named with "U,"
      {"U,ENC", true}, {"u,xyz", true},   {"U,CM", false}, {"IB", false},
      {"XA", false},   {"U,", false},
  };
  for (const Case& c : cases) EXPECT_EQ(entry_has_flag(entry, c.flag), c.has) << c.flag;
}

// Host names come from the IBN, INA and ITN flags; the cases show an IBN without a host taking the
// INA host, the system's name serving as a host, and a bare port or a node without such flags
// giving none.
TEST(NodelistTest, HostsOfAnEntry) {
  const Parsed list = parsed(kSampleNodelist);
  struct Case {
    FidoAddress address;
    std::vector<std::string> hosts;
  } cases[] = {
      {address(2, 5020, 1), {"localhost"}},
      {address(2, 5020, 2), {"127.0.0.1"}},         // IBN without a host, INA with one
      {address(2, 5020, 3), {}},                    // a port alone, no INA, no domain name
      {address(2, 5020, 5), {"node5.example"}},     // the system's name
      {address(2, 5020, 6), {"2001:db8::6"}},
      {address(2, 5020, 100), {"hub.example"}},
      {address(2, 240, 2, 7), {}},
      {address(2, 240, 3), {}},
  };
  for (const Case& c : cases) {
    const NodeEntry* entry = entry_of(list, c.address);
    ASSERT_NE(entry, nullptr) << address_text(c.address);
    EXPECT_EQ(entry_hosts(*entry), c.hosts) << address_text(c.address);
  }
  // Traced: INA gives a.example, IBN:b.example:1 gives b.example with its port dropped,
  // ITN:a.example repeats a host and is skipped, and the IPv6 address keeps its colons.
  NodeEntry both;
  both.Flags = "INA:a.example,IBN:b.example:1,ITN:a.example,IBN:2001:db8::1";
  EXPECT_EQ(entry_hosts(both),
            (std::vector<std::string>{"a.example", "b.example", "2001:db8::1"}));
}

// The encoded text begins with a header line naming the source list and ends with a count line;
// each entry is one line of address, kind word, name and flags, with "-" for empty flags.
TEST(NodesFileTest, LookUpWhatWasEncoded) {
  const Parsed list = parsed(kSampleNodelist);
  const std::string text = encode_nodes(list.Entries, "/var/nodelist/NODELIST.352");
  EXPECT_EQ(text.substr(0, text.find('\n')), "FENWA NODES 1 /var/nodelist/NODELIST.352");
  EXPECT_NE(text.find("\n2:5020/1.0 Node Listed_Link CM,IBN:localhost,U,ENC\n"), std::string::npos);
  EXPECT_NE(text.find("\n2:5020/1.2 Point Point_Two -\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "end 20\n");

  // One optional comes back per address, in the order asked: the Down node is found though not
  // listed, and the unknown point 99 leaves its slot empty.
  const std::vector<FidoAddress> wanted = {address(2, 5020, 4), address(2, 5020, 1, 99),
                                           address(2, 5020, 1, 1), address(1, 10, 5)};
  std::vector<std::optional<NodeEntry>> found;
  std::string source;
  ASSERT_EQ(look_up_nodes_in(text, wanted, &found, &source), NodesRead::kRead);
  EXPECT_EQ(source, "/var/nodelist/NODELIST.352");
  ASSERT_EQ(found.size(), 4u);
  ASSERT_TRUE(found[0]);
  EXPECT_EQ(found[0]->Kind, NodeKind::kDown);
  EXPECT_FALSE(found[1]);
  ASSERT_TRUE(found[2]);
  EXPECT_EQ(found[2]->Flags, "IBN:localhost");
  ASSERT_TRUE(found[3]);
  EXPECT_EQ(found[3]->Name, "Regional_BBS");
}

// Blanks and control bytes inside names and flags become underscores, so a line break in a field
// cannot start a forged entry line, and the lookup finds no 3:3/3.
TEST(NodesFileTest, BlanksAndControlBytesCannotMakeALine) {
  NodeEntry entry;
  entry.Address = address(2, 1, 1);
  entry.Name = "A B\nC";
  entry.Flags = "X\r\n3:3/3.0 Node forged -";
  const std::string text = encode_nodes({entry}, "list");
  EXPECT_EQ(text, "FENWA NODES 1 list\n2:1/1.0 Node A_B_C X__3:3/3.0_Node_forged_-\nend 1\n");
  std::vector<std::optional<NodeEntry>> found;
  std::string source;
  EXPECT_EQ(look_up_nodes_in(text, {address(3, 3, 3)}, &found, &source), NodesRead::kRead);
  EXPECT_FALSE(found[0]);
}

TEST(NodesFileTest, AFileCutShortOrDamagedIsRefused) {
  NodeEntry entry;
  entry.Address = address(2, 1, 1);
  const std::string whole = encode_nodes({entry, entry}, "list");
  std::vector<std::optional<NodeEntry>> found;
  std::string source;
  ASSERT_EQ(look_up_nodes_in(whole, {address(2, 1, 1)}, &found, &source), NodesRead::kRead);
  // Every proper prefix of a good file, down to the empty text, is refused as damaged rather than
  // read in part.
  for (std::size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_EQ(look_up_nodes_in(whole.substr(0, cut), {address(2, 1, 1)}, &found, &source),
              NodesRead::kDamaged)
        << cut;
  // Refused as well: a header with a number other than 1, a count line that disagrees with the
  // entry lines, an unknown kind word, and text after the count line.
  for (const char* bad : {"FENWA NODES 2 x\nend 0\n", "FENWA NODES 1 x\nend 1\n",
                          "FENWA NODES 1 x\n2:1/1.0 Nope - -\nend 1\n",
                          "FENWA NODES 1 x\nend 0\nmore\n"})
    EXPECT_EQ(look_up_nodes_in(bad, {}, &found, &source), NodesRead::kDamaged) << bad;
}

}  // namespace
