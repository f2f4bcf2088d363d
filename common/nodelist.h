// The FidoNet nodelist as the sysop's tools keep it (one text file, the
// daily differences already applied), and "NODES.KLT", the lookup that
// kltidx2 compiles from it into the base directory.
//
// A nodelist line is "keyword,number,name,location,sysop,phone,speed,flags":
//   Zone,2,...     zone 2; its coordinator is 2:2/0
//   Region,24,...  region 24 of the zone; 2:24/0
//   Host,5020,...  net 5020 of the zone; 2:5020/0
//   Hub,100,...    node 100 of the net, and so are the lines below:
//   ,1,...         a node
//   Pvt,2,...      a node without a public phone number
//   Hold,3,...     a node whose mail is held for it
//   Down,4,...     a node that is out of service
// A point list in the same file: "Boss,2:5020/1" names the node, and the
// "Point,<n>,..." lines after it are its points.  ";" begins a comment line,
// and a Ctrl-Z (the old end-of-file mark) ends the text.
//
// Listed means listed in the nodelist: every line above except Down, whose
// coordinator no longer vouches for the node.  A point is listed only by a
// Point line: a node being listed says nothing of the points a caller
// claims for it.
//
// NODES.KLT, LF line ends:
//   "FENWA NODES 1 <path of the nodelist>"
//   "<zone>:<net>/<node>.<point> <keyword> <name> <flags>"   sorted by address
//   "end <number of entries>"
// Name and flags hold no blank and no control byte (each such byte is
// written "_"); "-" stands for an empty one.  A file cut short has no end
// line and is refused.
#ifndef FENWA_COMMON_NODELIST_H_
#define FENWA_COMMON_NODELIST_H_

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"

extern const char kNodesFileName[];  // "NODES.KLT"

enum class NodeKind { kZone, kRegion, kHost, kHub, kNode, kPvt, kHold, kDown, kPoint };

struct NodeEntry {
  FidoAddress Address;
  NodeKind Kind = NodeKind::kNode;
  std::string Name;   // the system's name, "_" for blanks as the nodelist writes them
  std::string Flags;  // every field from the eighth on, joined by ","
};

// Whether |entry| counts as listed: every kind but Down.
bool entry_is_listed(const NodeEntry& entry);

// Whether |entry| carries |flag|: a name such as "IBN" takes a flag of that
// name with or without ":value" ("IBN", "IBN:host:24554"); "U,ABC" takes
// the user flag ABC, a flag behind the "U" flag.  Letter case does not
// matter.
bool entry_has_flag(const NodeEntry& entry, std::string_view flag);

// The Internet hosts the entry gives for itself: the host of every
// IBN, IFC, ITN, IVM, IFT and INA flag ("IBN:host", "IBN:host:port",
// "IBN:[v6]:port"; "IBN:24554" is a port), and, when a protocol flag names
// none, the system's name when it is a domain name.  Each once, in order.
std::vector<std::string> entry_hosts(const NodeEntry& entry);

// The text of a kind, as the nodelist writes its keyword ("" for a node).
const char* node_kind_word(NodeKind kind);

struct NodelistProblem {
  int Line = 0;
  std::string Text;  // printable
};

// Reads a nodelist from |f|.  A line that is not one is skipped and
// named in |problems| with its number; so is an address given twice (the
// first line stands).  Lines longer than 4 KB are no nodelist lines.
// False only when the file cannot be read.
bool read_nodelist(std::FILE* f, std::vector<NodeEntry>* entries,
                   std::vector<NodelistProblem>* problems);

// The same for the text of a nodelist.
void parse_nodelist(std::string_view text, std::vector<NodeEntry>* entries,
                    std::vector<NodelistProblem>* problems);

// NODES.KLT for |entries| (sorted here) read from |source|.
std::string encode_nodes(std::vector<NodeEntry> entries, const std::string& source);

enum class NodesRead { kRead, kMissing, kDamaged };

// Looks up |addresses| in the NODES.KLT at |path|: |found| gets, for each
// address in order, its entry, or nothing when the nodelist does not have
// it.  |source| gets the path of the nodelist it was compiled from.
NodesRead look_up_nodes(const std::string& path, const std::vector<FidoAddress>& addresses,
                        std::vector<std::optional<NodeEntry>>* found, std::string* source);

// The same from the text of such a file.
NodesRead look_up_nodes_in(std::string_view text, const std::vector<FidoAddress>& addresses,
                           std::vector<std::optional<NodeEntry>>* found, std::string* source);

#endif  // FENWA_COMMON_NODELIST_H_
